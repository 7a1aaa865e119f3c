// The demo data's overland map in the running game: the heroine leaves the yard by its door 2,
// walks the overland figure to the boat, sails the lake, leaves the boat on the far shore and
// walks into the town that leads back to the street; and the dragon over its mountains. Keys are
// pushed into SDL's queue and read by the game's own input poll.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "game/gfx/tests/canvas_picture.hpp"
#include "game/input/input.hpp"
#include "game/state/game_interaction.hpp"
#include "game/ui/tests/demo_data.hpp"
#include "game/ui/tests/loop_test_support.hpp"
#include "game/world/entities/world_kinds.hpp"
#include "game/world/heroine/player.hpp"
#include "game/world/overland/overland_player.hpp"
#include "game/world/overland/overland_vehicles.hpp"
#include "game/world/tests/script_world.hpp"
#include "tarvine/glimmora/bitmap.hpp"
#include "tarvine/libs/sdl/sdl_event.hpp"
#include "tarvine/testing/golden_picture.hpp"

namespace tarvine::corvel {
namespace {

constexpr std::int32_t overland_right_key = 0x4000004F;
constexpr std::int32_t overland_fire_key = 'x';

// The game's own state and runner over the demo data; every key is let go at the end.
class overland_run {
public:
    overland_run() : scripts_(state_) {
        state_.clear_objects();
        state_.game_vars().clear();
        state_.points() = {20, 40, 5, 30};
        Input::clear_state();
    }
    ~overland_run() {
        for (const std::int32_t k :
             {overland_right_key, testing::keys::left_key, testing::keys::up_key,
              testing::keys::down_key, overland_fire_key})
            sdl::push_event(testing::key_event(k, false));
        poll_input(nullptr, false);
        state_.clear_objects();
        state_.set_player(nullptr);
    }

    game& state() { return state_; }
    game_runner& runner() { return runner_; }

    void tick() {
        poll_input(nullptr, false);
        runner_.update();
    }
    // Ticks until the condition holds, at most `limit`; whether it came to hold.
    bool tick_until(const std::function<bool()>& done, int limit = 400) {
        for (int t = 0; t < limit && !done(); ++t)
            tick();
        return done();
    }
    // Holds the key until the figure stands at the centre of cell (column, row).
    bool walk_to(std::int32_t key, std::int32_t column, std::int32_t row) {
        sdl::push_event(testing::key_event(key, true));
        const bool there = tick_until([&] {
            const overland_player* f = figure();
            return f && f->at_cell_centre() && f->cell_column() == column && f->cell_row() == row;
        });
        sdl::push_event(testing::key_event(key, false));
        return there;
    }
    const overland_player* figure() const {
        return dynamic_cast<const overland_player*>(state_.get_player().get());
    }
    std::size_t active_count(const std::type_info& kind) const {
        std::size_t n = 0;
        for (const entity_ref& e : state_.objects())
            n += e->active() && typeid(*e) == kind;
        return n;
    }

private:
    game& state_ = the_game();
    testing::script_world scripts_;
    level_doors doors_;
    game_runner runner_{state_,
                        [] {
                            game_hooks hooks = default_game_hooks();
                            hooks.auto_save = [] {};
                            hooks.take_snapshot = [] {};
                            return hooks;
                        }(),
                        doors_};
};

void in_overland_game(const std::function<void(overland_run&)>& body) {
    testing::mount_demo_data();
    testing::run_with_fake_clock([&](testing::fake_clock& clock) {
        clock.advance_per_read = 3;
        register_world_kinds();
        overland_run run;
        body(run);
    });
}

TEST(OverlandGame, FromTheYardOverTheLakeIntoTheStreet) {
    in_overland_game([](overland_run& run) {
        game& state = run.state();
        ASSERT_TRUE(run.runner().change_level("demo/yard", 1));
        // From the entry she walks left against the stone blocks, onto the door to the overland.
        sdl::push_event(testing::key_event(testing::keys::left_key, true));
        for (int t = 0; t < 40; ++t)
            run.tick();
        sdl::push_event(testing::key_event(testing::keys::left_key, false));
        ASSERT_TRUE(run.tick_until(
            [&] { return dynamic_cast<const Player&>(*state.get_player()).vx() == 0; }, 40));
        EXPECT_EQ(state.get_player()->cell_column(), 26);
        sdl::push_event(testing::key_event(testing::keys::up_key, true));
        ASSERT_TRUE(run.tick_until([&] { return state.current_level_name() == "demo/overland"; }));
        sdl::push_event(testing::key_event(testing::keys::up_key, false));
        const overland_player* figure = run.figure();
        ASSERT_NE(figure, nullptr);
        EXPECT_EQ(figure->cell_column(), 3);
        EXPECT_EQ(figure->cell_row(), 11);
        EXPECT_EQ(run.active_count(typeid(boat)), 1u);
        EXPECT_EQ(run.active_count(typeid(dragon)), 1u);

        // Up the meadow and along to the lake's shore, next to the boat.
        ASSERT_TRUE(run.walk_to(testing::keys::up_key, 3, 6));
        ASSERT_TRUE(run.walk_to(overland_right_key, 6, 6));
        tarvine::testing::canvas_target target;
        run.runner().draw(run.runner().make_draw_context(256));
        ASSERT_EQ(target.bitmap().size(), (glimmora::point{640, 480}));
        // The meadows, the lake with the boat at its western shore, the mountains ringing the
        // tower, the dragon (a green square) beside them and the figure facing the boat.
        tarvine::testing::expect_picture(
            std::filesystem::path(TARVINE_TEST_DATA_DIR) / "overland_map.png", target.bitmap());

        // Aboard and across: on the far shore the boat stays behind.
        ASSERT_TRUE(run.walk_to(overland_right_key, 7, 6));
        figure = run.figure();
        EXPECT_EQ(figure->mode(), overland_player::on_boat);
        EXPECT_EQ(run.active_count(typeid(boat)), 0u);
        EXPECT_EQ(state.points().hp, 40);
        ASSERT_TRUE(run.walk_to(overland_right_key, 13, 6));
        EXPECT_EQ(figure->mode(), overland_player::walking);
        EXPECT_EQ(state.game_var("boat_x"), 12 * 32 + 16);
        EXPECT_EQ(state.game_var("boat_y"), 6 * 32 + 16);
        EXPECT_EQ(run.active_count(typeid(boat)), 1u);

        // North of the lake and west to the town: from above it leads into the street.
        ASSERT_TRUE(run.walk_to(testing::keys::up_key, 13, 1));
        ASSERT_TRUE(run.walk_to(testing::keys::left_key, 2, 1));
        sdl::push_event(testing::key_event(testing::keys::down_key, true));
        ASSERT_TRUE(run.tick_until([&] { return state.current_level_name() == "demo/street"; }));
        sdl::push_event(testing::key_event(testing::keys::down_key, false));
        EXPECT_NE(dynamic_cast<const Player*>(state.get_player().get()), nullptr);
        EXPECT_TRUE(state.in_progress());
    });
}

// The dragon takes the figure over the mountains to the tower, whose flying transfer point
// leads into the forge; the figure on foot finds no way through the mountains.
TEST(OverlandGame, TheDragonFliesToTheTower) {
    in_overland_game([](overland_run& run) {
        game& state = run.state();
        state.game_var("overland_player_x") = 14;
        state.game_var("overland_player_y") = 6;
        ASSERT_TRUE(run.runner().change_level("demo/overland", 0));
        ASSERT_TRUE(run.walk_to(testing::keys::up_key, 14, 5));
        // The mountain at (15, 5) stops the figure on foot.
        EXPECT_FALSE(run.walk_to(overland_right_key, 15, 5));
        ASSERT_TRUE(run.walk_to(testing::keys::up_key, 14, 4));
        sdl::push_event(testing::key_event(overland_fire_key, true));
        ASSERT_TRUE(
            run.tick_until([&] { return run.figure()->mode() == overland_player::on_dragon; }, 40));
        sdl::push_event(testing::key_event(overland_fire_key, false));
        EXPECT_EQ(run.active_count(typeid(dragon)), 0u);
        ASSERT_TRUE(run.walk_to(overland_right_key, 15, 4));
        sdl::push_event(testing::key_event(overland_right_key, true));
        ASSERT_TRUE(run.tick_until([&] { return state.current_level_name() == "demo/ember"; }));
        EXPECT_NE(dynamic_cast<const Player*>(state.get_player().get()), nullptr);
    });
}

}  // namespace
}  // namespace tarvine::corvel
