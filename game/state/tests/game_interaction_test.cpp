// The running game on the real modal loop: SDL's dummy drivers, a clock the test drives, and key
// events pushed into SDL's queue for the game's own input poll.

#include "game/state/game_interaction.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "game/level/level.hpp"
#include "game/ui/tests/demo_data.hpp"
#include "game/ui/tests/loop_test_support.hpp"
#include "game/world/tests/box_entity.hpp"
#include "game/world/tests/level_fixture.hpp"
#include "game/world/tests/script_world.hpp"
#include "tarvine/libs/sdl/sdl_key_codes.hpp"

namespace tarvine::corvel {
namespace {

using testing::choose_after;
using testing::press;
using testing::release;
using testing::step_events;

// What a run of the game came to: a screen the game opened, else ten times the auto-saves plus
// 1 when the game was ended.
constexpr int settings_reached = 5;
constexpr int help_reached = 30;
constexpr int snapshot_restored = 40;

int play(std::int32_t hp) {
    game state;
    int saves = 0;
    game_hooks hooks{
        {[](const std::string&) {
             return testing::room_of(
                 "room hall:\n    layer ground primary\n    door 2 inn 0 entry right\n",
                 {{"ground", testing::plain_map(100, 20, 32, {{3, 10, 18}})}});
         },
         [](std::int32_t x, std::int32_t y, std::int32_t) -> entity_ref {
             return new testing::box_entity(x, y);
         },
         {}},
        [&saves] { ++saves; },
        [] { throw snapshot_restored; },
        {[](int page) { throw help_reached + page; }, [] { throw settings_reached; }, {}},
        {}};
    level_doors doors;
    world_runner(state, hooks, doors).change_level("street/1", 2);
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

// The line over the game on a failed save stands above the help hint at the bottom, unless it
// would hide more of the heroine there than below the status display at the top; it once covered
// her where she stood on the street's floor.
TEST(GameInteraction, TheFailedSaveLineHidesAsLittleOfTheHeroineAsItCan) {
    constexpr int bottom = 452 - 40 - 2;
    constexpr int top = 84 - 2;
    const struct {
        const char* where;
        int width;  // of the line's text; 40 pixels high
        canvas_area heroine;
        int shade_top;
    } cases[] = {
        {"no heroine", 600, {}, bottom},
        {"on the floor", 600, {245, 360, 265, 420}, top},
        {"high up", 600, {300, 100, 320, 160}, bottom},
        {"low, beside a short line", 200, {20, 400, 40, 460}, bottom},
        {"under both places", 600, {300, 0, 320, 480}, bottom},
        {"mostly under the top place", 600, {300, 90, 320, 420}, bottom},
        {"mostly under the bottom place", 600, {300, 120, 320, 460}, top},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        const canvas_area shade = save_trouble_shade(c.width, 40, c.heroine);
        EXPECT_EQ(shade.top, c.shade_top);
        EXPECT_EQ(shade.bottom - shade.top, 44);
        EXPECT_EQ(shade.left, 320 - c.width / 2 - 4);
        EXPECT_EQ(shade.right - shade.left, c.width + 8);
    }
}

TEST(GameInteraction, PauseAndDeathMenusReachTheirEntries) {
    testing::mount_demo_data();
    const auto alive = [] { return play(10); };
    const auto dead = [] { return play(0); };
    testing::expect_scripted_runs({
        // Saved as the menu opens, and again to quit on; "Save and quit" ends the game and the
        // run.
        {"save and quit", alive, in_menu(sdl::key_escape, choose_after(0)), 21},
        {"settings", alive, in_menu(sdl::key_escape, choose_after(1)), settings_reached},
        {"instructions", alive, in_menu(sdl::key_escape, choose_after(2)), help_reached},
        {"try again", dead, in_menu(sdl::key_left, choose_after(0)), snapshot_restored},
        {"quit when dead", dead, in_menu(sdl::key_left, choose_after(1)), 11},
        {"death menu left", dead, in_menu(sdl::key_left, {press(sdl::key_escape)}), 11},
    });
}

// Walks right 8 pixels a tick and ends the game past the street's far end, noting where it stood
// on the picture after each tick and how often it was drawn.
class walker final : public testing::box_entity {
public:
    walker(std::int32_t x, std::int32_t y, game& state) : box_entity(x, y), state_(state) {}

    void update() override {
        set_pixel_x(fine_to_pixel(x()) + 8);
        if (fine_to_pixel(x()) > 1200)
            state_.end_game();
    }
    void draw_subpixel(const draw_context& context, std::int32_t x, std::int32_t y) override {
        box_entity::draw_subpixel(context, x, y);
        if (state_.get_player())
            seen.push_back({fine_to_pixel(this->x()) - state_.view_x(), state_.view_x()});
    }

    // Where it stood on the picture, and where the view stood.
    std::vector<std::pair<std::int32_t, std::int32_t>> seen;

private:
    game& state_;
};

TEST(GameInteraction, ViewFollowsAWalkerAlongTheDemoStreet) {
    testing::mount_demo_data();
    testing::run_with_fake_clock([](testing::fake_clock& clock) {
        clock.advance_per_read = 3;
        game state;
        testing::script_world scripts(state);
        boost::intrusive_ptr<walker> player;
        game_hooks hooks = default_game_hooks();
        hooks.make_player = [&](std::int32_t x, std::int32_t y, std::int32_t) -> entity_ref {
            player = new walker(x, y, state);
            return player;
        };
        hooks.end_of_tick_saves = {};
        state.points().hp = 10;
        level_doors doors;
        world_runner(state, hooks, doors).change_level("demo/street", 0);
        ASSERT_TRUE(player);
        EXPECT_EQ(state.variable("demo_street_visits"), 1);
        run_game(state, hooks);
        EXPECT_TRUE(state.game_ended());
        // Drawn in every frame, and kept 240 to 400 pixels from the left edge until the view
        // reaches the street's far end, 1280 - 640.
        ASSERT_GT(player->seen.size(), 100u);
        for (const auto& [x, view_x] : player->seen)
            EXPECT_TRUE((x >= 240 && x <= 400) || (x > 400 && view_x == 640)) << x << " " << view_x;
        EXPECT_EQ(state.view_x(), 640);
        // Both rat holes came into view and spawned once each.
        EXPECT_EQ(state.variable("demo_rats"), 2);
    });
}

}  // namespace
}  // namespace tarvine::corvel
