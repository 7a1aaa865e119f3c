#pragma once

// The state snapshot "Try again" goes back to, which every saved game carries beside the state.

#include <string>
#include <utility>

#include "game/world/entities/generation_mark.hpp"

namespace tarvine::corvel {

// The game state's stream "state_snapshot", and the log's account of the state it holds (where
// the heroine stood, what she carried) for the saves made of it later; empty for one that came
// with a saved game.
struct state_snapshot {
    state_snapshot() = default;
    state_snapshot(std::string taken, std::string told)
        : stream(std::move(taken)), account(std::move(told)) {}

    std::string stream;
    std::string account;
    // Renewed whenever the snapshot is replaced (made, assigned, swapped, emptied): what copies
    // from it over several ticks tells by it that it still stands.
    generation_mark mark;
};

}  // namespace tarvine::corvel
