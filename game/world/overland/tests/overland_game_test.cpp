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
#include "game/ui/tests/loop_test_support.hpp"
#include "game/world/heroine/player.hpp"
#include "game/world/overland/overland_player.hpp"
#include "game/world/overland/overland_vehicles.hpp"
#include "game/world/tests/game_run.hpp"
#include "tarvine/glimmora/bitmap.hpp"
#include "tarvine/libs/sdl/sdl_key_codes.hpp"
#include "tarvine/testing/golden_picture.hpp"

namespace tarvine::corvel {
namespace {

constexpr std::int32_t overland_fire_key = 'x';

// The running game over the demo data, where a requested snapshot is dropped.
class overland_run : public testing::game_run {
public:
    overland_run() : game_run(overland_hooks()) { state().points() = {20, 40, 5, 30}; }

    // Ticks until the condition holds, at most `limit`; whether it came to hold.
    bool tick_until(const std::function<bool()>& done, int limit = 400) {
        return done() || ticks_until(done, limit).has_value();
    }
    // Holds the key until the figure stands at the centre of cell (column, row).
    bool walk_to(std::int32_t key, std::int32_t column, std::int32_t row) {
        hold(key);
        const bool there = tick_until([&] {
            const overland_player* f = figure();
            return f && f->at_cell_centre() && f->cell_column() == column && f->cell_row() == row;
        });
        let_go(key);
        return there;
    }
    const overland_player* figure() {
        return dynamic_cast<const overland_player*>(state().get_player().get());
    }
    std::size_t active_count(const std::type_info& kind) {
        std::size_t n = 0;
        for (const entity_ref& e : state().objects()) {
            const entity& held = *e;
            n += held.active() && typeid(held) == kind;
        }
        return n;
    }

private:
    static world_hooks overland_hooks() { return testing::unsaved_world_hooks(); }
};

void in_overland_game(const std::function<void(overland_run&)>& body) {
    testing::in_running_game([&](testing::fake_clock&) {
        overland_run run;
        body(run);
    });
}

TEST(OverlandGame, FromTheYardOverTheLakeIntoTheStreet) {
    in_overland_game([](overland_run& run) {
        game& state = run.state();
        ASSERT_TRUE(run.runner().change_level("demo/yard", 1));
        // From the entry she walks left against the stone blocks, onto the door to the overland.
        run.hold(sdl::key_left);
        for (int t = 0; t < 40; ++t)
            run.tick();
        run.let_go(sdl::key_left);
        ASSERT_TRUE(run.tick_until(
            [&] { return dynamic_cast<const Player&>(*state.get_player()).vx() == 0; }, 40));
        EXPECT_EQ(state.get_player()->cell_column(), 26);
        run.hold(sdl::key_up);
        ASSERT_TRUE(run.tick_until([&] { return state.current_level_name() == "demo/overland"; }));
        run.let_go(sdl::key_up);
        const overland_player* figure = run.figure();
        ASSERT_NE(figure, nullptr);
        EXPECT_EQ(figure->cell_column(), 3);
        EXPECT_EQ(figure->cell_row(), 11);
        // The overland's save point made her points whole; spent again, so that the boat's
        // refill shows.
        EXPECT_EQ(state.points().hp, 40);
        state.points() = {20, 40, 5, 30};
        EXPECT_EQ(run.active_count(typeid(boat)), 1u);
        EXPECT_EQ(run.active_count(typeid(dragon)), 1u);

        // Up the meadow and along to the lake's shore, next to the boat.
        ASSERT_TRUE(run.walk_to(sdl::key_up, 3, 6));
        ASSERT_TRUE(run.walk_to(sdl::key_right, 6, 6));
        tarvine::testing::canvas_target target;
        run.frame().draw(run.frame().make_draw_context(256));
        ASSERT_EQ(target.bitmap().size(), (glimmora::point{640, 480}));
        // The meadows, the lake with the boat at its western shore, the mountains ringing the
        // tower, the dragon (a green square) beside them and the figure facing the boat.
        tarvine::testing::expect_picture(
            std::filesystem::path(TARVINE_TEST_DATA_DIR) / "overland_map.png", target.bitmap());

        // Aboard and across: on the far shore the boat stays behind.
        ASSERT_TRUE(run.walk_to(sdl::key_right, 7, 6));
        figure = run.figure();
        EXPECT_EQ(figure->mode(), overland_player::on_boat);
        EXPECT_EQ(run.active_count(typeid(boat)), 0u);
        EXPECT_EQ(state.points().hp, 40);
        ASSERT_TRUE(run.walk_to(sdl::key_right, 13, 6));
        EXPECT_EQ(figure->mode(), overland_player::walking);
        EXPECT_EQ(state.game_var("boat_x"), 12 * 32 + 16);
        EXPECT_EQ(state.game_var("boat_y"), 6 * 32 + 16);
        EXPECT_EQ(run.active_count(typeid(boat)), 1u);

        // North of the lake and west to the town: from above it leads into the street.
        ASSERT_TRUE(run.walk_to(sdl::key_up, 13, 1));
        ASSERT_TRUE(run.walk_to(sdl::key_left, 2, 1));
        run.hold(sdl::key_down);
        ASSERT_TRUE(run.tick_until([&] { return state.current_level_name() == "demo/street"; }));
        run.let_go(sdl::key_down);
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
        ASSERT_TRUE(run.walk_to(sdl::key_up, 14, 5));
        // The mountain at (15, 5) stops the figure on foot.
        EXPECT_FALSE(run.walk_to(sdl::key_right, 15, 5));
        ASSERT_TRUE(run.walk_to(sdl::key_up, 14, 4));
        run.hold(overland_fire_key);
        ASSERT_TRUE(
            run.tick_until([&] { return run.figure()->mode() == overland_player::on_dragon; }, 40));
        run.let_go(overland_fire_key);
        EXPECT_EQ(run.active_count(typeid(dragon)), 0u);
        ASSERT_TRUE(run.walk_to(sdl::key_right, 15, 4));
        run.hold(sdl::key_right);
        ASSERT_TRUE(run.tick_until([&] { return state.current_level_name() == "demo/ember"; }));
        EXPECT_NE(dynamic_cast<const Player*>(state.get_player().get()), nullptr);
    });
}

}  // namespace
}  // namespace tarvine::corvel
