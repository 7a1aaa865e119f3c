// The running game on the real modal loop: SDL's dummy drivers, a clock the test drives, and key
// events pushed into SDL's queue for the game's own input poll.

#include "game/state/game_interaction.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "game/level/level.hpp"
#include "game/ui/tests/demo_data.hpp"
#include "game/ui/tests/loop_test_support.hpp"
#include "game/world/tests/box_entity.hpp"
#include "game/world/tests/level_fixture.hpp"

namespace tarvine::corvel {
namespace {

using testing::choose_after;
using testing::press;
using testing::release;
using testing::step_events;
using namespace testing::keys;

// What a run of the game came to: a screen the game opened, else ten times the auto-saves plus
// 1 when the game was ended.
constexpr int settings_reached = 21;
constexpr int help_reached = 30;
constexpr int snapshot_restored = 40;

int play(std::int32_t hp) {
    game state;
    int saves = 0;
    game_hooks hooks{[](const std::string&) {
                         return testing::room_of(
                             "room hall:\n    layer ground primary\n    door 2 inn 0 entry right\n",
                             {{"ground", testing::plain_map(100, 20, 32, {{3, 10, 18}})}});
                     },
                     [](std::int32_t x, std::int32_t y, std::int32_t) -> entity_ref {
                         return new testing::box_entity(x, y);
                     },
                     [&saves] { ++saves; },
                     [] { throw snapshot_restored; },
                     {[](int page) { throw help_reached + page; }, [] { throw settings_reached; }}};
    level_doors doors;
    game_runner(state, hooks, doors).change_level("street/1", 2);
    state.points().hp = hp;
    try {
        run_game(state, hooks);
    } catch (int reached) {
        return reached;
    }
    return saves * 10 + (state.game_ended() ? 1 : 0);
}

// A key opens the menu; the menu takes keys once it has slid in.
std::deque<step_events> in_menu(std::int32_t opening_key, const std::vector<step_events>& keys) {
    std::deque<step_events> script{press(opening_key), release(opening_key)};
    script.resize(42);
    script.insert(script.end(), keys.begin(), keys.end());
    return script;
}

TEST(GameInteraction, PauseAndDeathMenusReachTheirEntries) {
    testing::mount_demo_data();
    const auto alive = [] { return play(10); };
    const auto dead = [] { return play(0); };
    testing::expect_scripted_runs({
        // Saved once as the menu opens; "Save and quit" ends the game and the run.
        {"save and quit", alive, in_menu(escape_key, choose_after(0)), 11},
        {"settings", alive, in_menu(escape_key, choose_after(1)), settings_reached},
        {"instructions", alive, in_menu(escape_key, choose_after(2)), help_reached},
        {"try again", dead, in_menu(left_key, choose_after(0)), snapshot_restored},
        {"quit when dead", dead, in_menu(left_key, choose_after(1)), 11},
        {"death menu left", dead, in_menu(left_key, {press(escape_key)}), 11},
    });
}

}  // namespace
}  // namespace tarvine::corvel
