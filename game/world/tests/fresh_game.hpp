#pragma once

// The program's game made afresh, for the tests that play in it within the test process.

#include <memory>

#include "game/world/entities/game.hpp"

namespace tarvine::corvel::testing {

// Makes the program's game (the_game()) a game just made: no objects, player, level, view,
// points, variables, flags, door timers, inventory, overlay, bubbles, minimap or saved-game
// switches, an ended game running again, and the random sequence back at its start. A test that
// plays in the program's game calls it when it ends, so that neither what it leaves nor the
// random numbers it drew steer a later test of the same process (CTest runs each test in a fresh
// process, where the game is new). Made again in place: references to the game stay good.
inline void reset_the_game() {
    game& state = the_game();
    // The objects go first, as they do in a running game, while the game around them is whole.
    state.end_game();
    std::destroy_at(&state);
    std::construct_at(&state);
}

// For a test that plays in the program's game without a fixture: resets it when the test ends,
// also when a failed assertion ends it early.
class game_reset_at_end {
public:
    game_reset_at_end() = default;
    ~game_reset_at_end() { reset_the_game(); }
    game_reset_at_end(const game_reset_at_end&) = delete;
    game_reset_at_end& operator=(const game_reset_at_end&) = delete;
};

}  // namespace tarvine::corvel::testing
