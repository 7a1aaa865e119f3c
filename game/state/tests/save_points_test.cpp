// The demo's save points in the game's own state with its own saves: "Try again" after a death
// goes back to where the heroine came into the room she died in, with what she carried then.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "game/items/inventory.hpp"
#include "game/items/item_table.hpp"
#include "game/state/game_interaction.hpp"
#include "game/state/saved_game.hpp"
#include "game/state/tests/picture_run.hpp"
#include "game/world/entities/game.hpp"
#include "game/world/play/world_kinds.hpp"
#include "game/world/stage/level_doors.hpp"
#include "game/world/tests/script_world.hpp"

namespace tarvine::corvel {
namespace {

// Where she is and what she carries, as the log says it.
std::string where(game& state) {
    const entity_ref& her = state.get_player();
    if (!her)
        return "no heroine";
    return state.current_level_name() + " (" + std::to_string(fine_to_pixel(her->x())) + ", " +
           std::to_string(fine_to_pixel(her->y())) + ") carrying " +
           state.get_inventory().summary();
}

// The yard, come into by the street's way, and the forge, come into from the overland.
TEST(SavePoints, ADeathGoesBackToWhereSheCameIntoTheRoomWithWhatSheCarriedThen) {
    const struct {
        const char* room;
        std::int32_t entry;
        const char* arrived;
    } rooms[] = {
        {"demo/yard", 1, "demo/yard (912, 368) carrying FIRE_MAGIC 1"},
        {"demo/ember", 1, "demo/ember (112, 368) carrying FIRE_MAGIC 1"},
    };
    for (const auto& r : rooms)
        testing::in_picture_run([&](testing::fake_clock&) {
            SCOPED_TRACE(r.room);
            register_world_kinds();
            game& state = the_game();
            const testing::script_world scripts(state);
            const game_hooks hooks = default_game_hooks();
            state.set_game_name("Wren");
            state.get_inventory() = inventory();
            state.game_var("chapter") = 0;
            level_doors doors;
            world_runner runner(state, hooks, doors);
            ASSERT_TRUE(runner.change_level("demo/den", 0));
            runner.update();
            state.get_inventory().add(item_index("FIRE_MAGIC"), 1);
            // Its save point takes the state as she arrives.
            state.points() = {3, 100, 5, 60};
            ASSERT_TRUE(runner.change_level(r.room, r.entry));
            EXPECT_EQ(state.points().hp, 100) << "a save point makes her life whole";
            EXPECT_EQ(state.points().mp, 60);
            runner.update();
            const std::string arrived = where(state);
            EXPECT_EQ(arrived, r.arrived);

            // What she takes and where she goes after it, she loses by dying.
            state.get_inventory().add(item_index("GOLD_COIN"), 50);
            state.get_player()->set_pixel_x(560);
            state.points().hp = 0;
            game_saves().restore_state_snapshot();
            EXPECT_EQ(where(state), arrived);
            // The save after it holds what "Try again" went back to.
            game_saves().save_and_wait();
            game_saves().load_saved_game("Wren");
            EXPECT_EQ(where(state), arrived);
            state.end_game();
        });
}

}  // namespace
}  // namespace tarvine::corvel
