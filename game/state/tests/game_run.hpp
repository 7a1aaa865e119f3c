#pragma once

// The running game as the tests play it tick by tick: the program's game state and a runner of
// its own over the scripts' world, with keys pushed into SDL's queue for the game's own input
// poll, one poll a tick.

#include <cstdint>
#include <functional>
#include <optional>

#include "game/state/game_interaction.hpp"
#include "game/ui/tests/loop_test_support.hpp"
#include "game/world/tests/script_world.hpp"

namespace tarvine::corvel::testing {

// The game's own hooks but for saving, which a test's game never does.
game_hooks unsaved_game_hooks();

// A run of the program's game. Before, the world is emptied, the game variables cleared, the
// inventory emptied and the input's state forgotten; after, every key a test may hold is let go
// and read, and the game made new (reset_the_game), for the next run of the process.
class game_run {
public:
    explicit game_run(game_hooks hooks = unsaved_game_hooks());
    ~game_run();
    game_run(const game_run&) = delete;
    game_run& operator=(const game_run&) = delete;

    game& state() { return state_; }
    game_runner& runner() { return runner_; }

    void hold(std::int32_t key);
    void let_go(std::int32_t key);

    // One tick with the keys pushed since the last.
    void tick();
    void ticks(int n);
    // Ticks until the condition holds after a tick, at most `limit` ticks: the ticks taken, or
    // nothing when it did not come to hold.
    std::optional<int> ticks_until(const std::function<bool()>& done, int limit);
    // The same, where not coming to hold is a failure of the test: then `limit`.
    int tick_until(const std::function<bool()>& done, int limit);

    // Puts `count` of the item, by its name in the item table, in the inventory and wears it.
    void wear(const char* item, std::int32_t count = 1);

private:
    void leave();

    game& state_ = the_game();
    script_world scripts_;
    level_doors doors_;
    game_runner runner_;
};

// The body with the demo data mounted, in a child with a fake clock that moves 3 ms a reading
// (run_with_fake_clock) and every world kind registered.
void in_running_game(const std::function<void(fake_clock&)>& body);

}  // namespace tarvine::corvel::testing
