// The demo's save points in the game's own state with its own saves: "Try again" after a death
// goes back to where the heroine came into the room she died in, with what she carried then,
// however large the state and however long its saves wait; the save a save point owes holds the
// state its snapshot took.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "game/items/inventory.hpp"
#include "game/items/item_table.hpp"
#include "game/level/level_library.hpp"
#include "game/script/cycle_collector.hpp"
#include "game/script/list_object.hpp"
#include "game/script/script_heap.hpp"
#include "game/state/game_interaction.hpp"
#include "game/state/saved_game.hpp"
#include "game/state/saved_game_names.hpp"
#include "game/state/tests/picture_run.hpp"
#include "game/state/tests/yard_game.hpp"
#include "game/world/entities/game.hpp"
#include "game/world/monsters/monster.hpp"
#include "game/world/play/world_kinds.hpp"
#include "game/world/stage/level_doors.hpp"
#include "game/world/tests/script_world.hpp"
#include "tarvine/fs/node.hpp"
#include "tarvine/fs/path.hpp"
#include "tarvine/testing/log_capture.hpp"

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

using testing::in_the_yard;

// With two megabytes of game variables of long names (each file of such a state makes the next
// wait some 60 ticks), she comes into the yard, 20 ticks later into the den, and dies 30 ticks
// after that: "Try again" takes her back into the den, as its save point found her (the den's
// own, or one a script asks for in every tick), though the yard's save still keeps the den's
// waiting.
TEST(SavePoints, ADeathGoesBackToTheRoomSheCameIntoWhateverTheStatesSize) {
    for (const bool every_tick : {false, true})
        in_the_yard([&](game& state, world_runner& runner) {
            SCOPED_TRACE(every_tick ? "a save point in every tick" : "the rooms' own save points");
            for (int i = 0; i < 2000; ++i)
                state.variable(std::to_string(i) + std::string(1000, 'v')) = i;
            std::string last_save_point;
            const auto tick = [&] {
                if (every_tick)
                    state.request_save_point();
                runner.update();
                if (every_tick || last_save_point.empty())
                    last_save_point = where(state);
            };
            for (int i = 0; i < 21; ++i)
                tick();
            state.enter_level("demo/den", 0);
            last_save_point.clear();
            tick();
            ASSERT_EQ(state.current_level_name(), "demo/den");
            for (int i = 0; i < 30; ++i)
                tick();
            state.points().hp = 0;
            ASSERT_TRUE(game_saves().restore_state_snapshot());
            EXPECT_EQ(where(state), last_save_point)
                << "\"Try again\" went back to a save point before the last one: its snapshot "
                   "waited with the saves";
        });
}

// A save point's file, made ticks after its snapshot, holds the state the snapshot took: the very
// bytes a save made at that moment wrote, where she stood then in the log, and loaded, her there.
TEST(SavePoints, ASavePointsFileMadeLaterHoldsTheStateItsSnapshotTook) {
    in_the_yard([](game& state, world_runner& runner) {
        runner.update();
        const std::string arrived = where(state);
        ASSERT_EQ(arrived, "demo/yard (912, 368) carrying nothing");
        ASSERT_TRUE(game_saves().points().file_owed());
        // Saved as the yard's save point took its snapshot, with that snapshot, by saves of
        // their own: the game's still owe the save point's file.
        game_saves().read_back_snapshot();
        saved_games(state, get_level).save_and_wait();
        const std::string saved_then = saved_game_path("Wren").read();

        state.get_inventory().add(item_index("GOLD_COIN"), 50);
        state.get_player()->set_pixel_x(560);
        const log_capture log;
        for (int tick = 0; tick < 20 && game_saves().points().file_owed(); ++tick)
            runner.update();
        ASSERT_FALSE(game_saves().points().file_owed());
        fs::flush_all();
        EXPECT_EQ(saved_game_path("Wren").read(), saved_then)
            << "the file of the snapshot is not the save of the state it took";
        game_saves().trouble();
        std::vector<std::string> saved;
        for (const std::string& line : log.texts())
            if (line.starts_with("Saved game"))
                saved.push_back(line);
        EXPECT_EQ(saved, std::vector<std::string>{"Saved game 'Wren' in level 'demo/yard'; the "
                                                  "heroine at (912, 368) carrying nothing"})
            << "the log tells another state than the file holds";
        state.end_game();
        ASSERT_TRUE(game_saves().load_saved_game("Wren")) << game_saves().load_error();
        EXPECT_EQ(where(state), arrived);
    });
}

// A game ended while its save point is being read back (a script's end_game() a few ticks after
// it, "Quit without saving") lets go of the read-back as it ends, while the scripts' heap stands:
// what the read-back made (a keeper's 1,000 toads, read again) is gone with the game, not left to
// the end of the program, when a heap made before the game (as a program that runs the game's
// world without a window makes one) has ended before it.
TEST(SavePoints, AGameEndedWhileItsSavePointIsReadBackLetsGoOfItBeforeItsHeapEnds) {
    in_the_yard([](game& state, world_runner& runner) {
        std::optional<script_heap> heap(std::in_place);
        {
            auto* kept = new list_object();
            for (int i = 0; i < 1000; ++i)
                kept->elements.push_back(value(create_monster(64, 300, "toad", value(0)).get()));
            const monster_ref keeper = create_monster(300, 300, "toad", value());
            keeper->set_attribute(qstring("aux0"), value(kept));
            state.add_object(keeper.get());
        }
        for (int i = 0; i < 2000; ++i)
            state.variable(std::to_string(i) + std::string(1000, 'v')) = i;
        const save_points& points = game_saves().points();
        state.request_save_point();
        for (int tick = 0; tick < 50 && !points.reading_back(); ++tick)
            runner.update();
        // Its first part, the objects and a megabyte of the variables, is read.
        ASSERT_TRUE(points.reading_back()) << "the save point was never read back";
        state.end_game();
        EXPECT_FALSE(points.reading_back() || points.taking() || points.file_owed())
            << "the save point's work outlived its game";
        EXPECT_EQ(cycle_collector::holder_count(), 0u)
            << "what the read-back made is held after the game ended";
        heap.reset();
    });
}

}  // namespace
}  // namespace tarvine::corvel
