#include "game/world/entities/world_services.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/items/inventory.hpp"
#include "game/script/list_object.hpp"
#include "game/script/scripting_error.hpp"
#include "game/script/tests/run_support.hpp"
#include "game/ui/tests/demo_data.hpp"
#include "game/world/tests/box_entity.hpp"
#include "game/world/tests/fresh_game.hpp"
#include "game/world/tests/script_world.hpp"
#include "tarvine/testing/log_capture.hpp"

namespace tarvine::corvel {
namespace {

using testing::make_box;
using testing::script_world;

std::string run_script(const std::string& source) {
    const symbol_table table(false);
    const script_function f = testing::function_of(source, table);
    std::vector<std::string> notes;
    testing::test_context context(notes, &f);
    return testing::outcome_of([&] { return f.run(context, {}); });
}

TEST(WorldServices, StateAndLevelThroughAScript) {
    testing::mount_demo_data();
    game g;
    script_world world(g);
    g.set_current_level_name("cellar/1");
    g.set_flag(9, true);
    g.set_current_level_name("street/1");
    g.set_frame(40);
    g.points() = {3, 50, 1, 20};

    EXPECT_EQ(run_script("$chapter = 3\n"
                         "set_flag(5)\n"
                         "clear_level_flags(\"cellar/1\")\n"
                         "open_door(3)\n"
                         "enter_level(\"cellar/1\", 2)\n"
                         "save_game_state()\n"
                         "set_overlay_text(\"Hello\", 7)\n"
                         "set_room(\"south\", 33)\n"
                         "return game_frame() + mhp() + mmp() + $never_set\n"),
              "110");
    EXPECT_EQ(g.game_var("chapter"), 3);
    EXPECT_TRUE(g.game_vars().contains("never_set"));  // reading created it
    EXPECT_TRUE(g.test_flag(5));
    EXPECT_FALSE(g.level_flags().contains("cellar/1"));
    EXPECT_TRUE(g.door_is_open(3));
    EXPECT_EQ(g.pending_level_name(), "cellar/1");
    EXPECT_EQ(g.pending_entry(), 2);
    EXPECT_EQ(g.points().hp, 50);
    EXPECT_EQ(g.points().mp, 20);
    EXPECT_TRUE(g.snapshot_requested());
    EXPECT_EQ(g.overlay_text(), "Hello");
    EXPECT_EQ(g.overlay_time(), 7);
    EXPECT_EQ(g.minimap().state().current_name(), "south");
    EXPECT_EQ(g.minimap().state().current_room(), 33);
    EXPECT_EQ(g.minimap().state().explored(), (minimap_state::explored_map{{"south", 2u}}));
    EXPECT_EQ(run_script("return is_current_level_overland()"), "0");

    // The script's random numbers are the game's one sequence.
    game same;
    const auto expected = static_cast<std::int32_t>(same.random(1000));
    EXPECT_EQ(run_script("return rand(1000)"), std::to_string(expected));

    // (The script's "end_game" also writes a marker into the user's data; not run here.)
    world.end_game();
    EXPECT_TRUE(g.game_ended());
}

// A compiled script remembers where it found each game variable: the variables cleared for a new
// game, read from a saved one, or another game's services installed must each send it to the
// variable where it now is, never to where it was.
TEST(WorldServices, GameVariablesFollowWhereTheyAre) {
    const symbol_table table(false);
    const script_function f = testing::function_of("$count = $count + 1\nreturn $count\n", table);
    const auto run = [&] {
        std::vector<std::string> notes;
        testing::test_context context(notes, &f);
        return testing::outcome_of([&] { return f.run(context, {}); });
    };
    game g;
    script_world world(g);
    EXPECT_EQ(run(), "1");
    EXPECT_EQ(run(), "2");
    g.game_vars().clear();
    EXPECT_EQ(run(), "1") << "a cleared variable was read where it had been";
    g.game_vars().clear();
    g.game_vars().add("other", 5);
    g.game_vars().add("count", 40);
    EXPECT_EQ(run(), "41") << "a loaded variable was not read where it now is";
    {
        game other;
        script_world other_world(other);
        EXPECT_EQ(run(), "1") << "another game's variable was read in the first game";
        EXPECT_EQ(other.variable("count"), 1);
    }
    EXPECT_EQ(run(), "42");
    EXPECT_EQ(g.variable("count"), 42);
}

// A script's change of level waits for the next tick: a later request replaces it, and one with
// an empty name takes it back; neither stops the script.
TEST(WorldServices, ALevelAskedForIsReplacedOrTakenBack) {
    game g;
    script_world world(g);
    const struct {
        const char* source;
        const char* pending;
    } cases[] = {
        {"enter_level(\"cellar/1\", 2)\nenter_level(\"street/1\", 3)\nreturn 7", "street/1"},
        {"enter_level(\"cellar/1\", 2)\nenter_level(\"\", 0)\nreturn 7", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        EXPECT_EQ(run_script(c.source), "7");
        EXPECT_EQ(g.pending_level_name(), c.pending);
    }
}

TEST(WorldServices, ObjectsThroughAScript) {
    game g;
    script_world world(g);
    const auto near = make_box(100, 50);
    const auto far = make_box(400, 50);
    const auto gone = make_box(100, 50);
    gone->set_active(false);
    for (const auto& e : {far, near, gone})
        g.add_object(e);
    g.set_player(near);

    const std::string box = "<object of class tarvine::corvel::testing::box_entity>";
    EXPECT_EQ(run_script("return get_objects_in(90, 40, 100, 50)"), "[" + box + "]");
    EXPECT_EQ(run_script("return get_objects()"), "[" + box + ", " + box + "]");
    EXPECT_EQ(run_script("return player() == get_objects_in(90, 40, 100, 50)[0]"), "1");

    EXPECT_THROW(world.add_object(object_ref(new list_object)), scripting_error);
    world.add_object(make_box(0, 0));
    EXPECT_EQ(g.objects().size(), 4u);
}

TEST(WorldServices, InventoryThroughAScriptAndAnItemsUse) {
    testing::mount_demo_data();
    game g;
    script_world world(g);

    EXPECT_EQ(run_script("player_receive(\"HEALING_POTION\", 2)\n"
                         "return player_has(\"HEALING_POTION\")"),
              "2");
    EXPECT_EQ(run_script("return player_has(\"NO_SUCH_THING\")"),
              "error: Illegal item name: 'NO_SUCH_THING'");

    // The potion's own script takes one, counts it and says so.
    g.use_item("HEALING_POTION");
    const inventory& items = g.get_inventory();
    EXPECT_EQ(items.count(items.table().index_of("HEALING_POTION")), 1);
    EXPECT_EQ(g.variable("potions_drunk"), 1);
    EXPECT_EQ(g.overlay_text(), "You feel better.");

    // Without any, using does nothing.
    g.use_item("MANA_POTION");
    EXPECT_EQ(items.count(items.table().index_of("MANA_POTION")), 0);
    EXPECT_EQ(g.overlay_text(), "You feel better.");
}

// World objects kept outside the level count as those in it do. Past what scripts may make, a
// script's request is refused naming what it asked for; what the game makes itself is still
// added up to the game's bound, then refused, logged once. A new game counts afresh: what the
// game before it leaves behind counts in neither.
TEST(WorldServices, ObjectsKeptOutsideTheLevelCountTowardWhatTheGameHolds) {
    const testing::game_reset_at_end reset;
    game& g = the_game();
    g.start_afresh();
    script_world world(g);
    std::vector<entity_ref> kept;
    while (g.entity_count() < game::script_entity_limit)
        kept.push_back(make_box(0, 0));
    const tarvine::log_capture log;
    try {
        world.create_boat(0, 0);
        ADD_FAILURE() << "a script made a world object past what the game holds";
    } catch (const scripting_error& e) {
        EXPECT_EQ(std::string(e.what()),
                  "A boat cannot be made: the game holds 21000 world objects, in its level or "
                  "kept by scripts, and scripts make none past 21000");
    }
    static_assert(game::script_entity_limit == 21'000);
    for (std::size_t n = g.entity_count(); n < game::entity_limit; ++n)
        g.add_object(make_box(0, 0));
    EXPECT_EQ(g.objects().size(), game::entity_limit - game::script_entity_limit)
        << "what the game makes itself was refused below the game's bound";
    g.add_object(make_box(0, 0));
    g.add_object(make_box(0, 0));
    EXPECT_EQ(g.objects().size(), game::entity_limit - game::script_entity_limit);
    EXPECT_EQ(g.entity_count(), game::entity_limit);
    EXPECT_EQ(log.texts_from(4),
              std::vector<std::string>{"The game holds 21500 world objects, in its level or kept "
                                       "by scripts, as many as it may: no more are added"});

    g.start_afresh();
    EXPECT_EQ(g.entity_count(), 0u);
    const entity_ref made = make_box(0, 0);
    kept.clear();
    EXPECT_EQ(g.entity_count(), 1u) << "objects of the game before counted in this one";
}

}  // namespace
}  // namespace tarvine::corvel
