#pragma once

// The running game as the tests play it tick by tick: the program's game state and the world's
// tick and frame of its own over the scripts' world, with keys pushed into SDL's queue for the
// game's own input poll, one poll a tick; or played on the real modal loop.

#include <cstdint>
#include <functional>
#include <optional>

#include "game/ui/tests/loop_test_support.hpp"
#include "game/world/play/world_frame.hpp"
#include "game/world/play/world_runner.hpp"
#include "game/world/stage/level_doors.hpp"
#include "game/world/tests/script_world.hpp"

namespace tarvine::corvel::testing {

// The game's own levels and heroine, but no saving, which a test's game never does, and no
// snapshots.
world_hooks unsaved_world_hooks();

// A run of the program's game. Before, the game is made new (reset_the_game) and the input's state
// forgotten; after, while SDL runs, every key a test may hold is let go and read, and the game
// made new again, so that the next run of the same process starts clean. `commands` ends each
// tick as the player's commands do in the game (world_runner); the world's own tests have none.
class game_run {
public:
    explicit game_run(world_hooks hooks = unsaved_world_hooks(),
                      std::function<void()> commands = {});
    ~game_run();
    game_run(const game_run&) = delete;
    game_run& operator=(const game_run&) = delete;

    game& state() { return state_; }
    world_runner& runner() { return runner_; }
    world_frame& frame() { return frame_; }
    level_doors& doors() { return doors_; }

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

    // Plays on the modal loop, as the game's interaction does but without the player's commands,
    // until no player is left or the game has ended: a tick each step, the frame each pass.
    void play();

    // Puts `count` of the item, by its name in the item table, in the inventory and wears it.
    void wear(const char* item, std::int32_t count = 1);

private:
    game& state_ = the_game();
    script_world scripts_;
    level_doors doors_;
    world_runner runner_;
    world_frame frame_;
};

// The body with the demo data mounted, in a child with a fake clock that moves 3 ms a reading
// (run_with_fake_clock) and every world kind registered.
void in_running_game(const std::function<void(fake_clock&)>& body);

}  // namespace tarvine::corvel::testing
