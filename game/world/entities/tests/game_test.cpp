#include "game/world/entities/game.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <boost/random/mersenne_twister.hpp>

#include "game/script/scripting_error.hpp"
#include "game/ui/tests/demo_data.hpp"
#include "game/ui/text_block.hpp"
#include "game/world/entities/saved_tables.hpp"
#include "game/world/tests/box_entity.hpp"
#include "game/world/tests/table_bytes.hpp"
#include "tarvine/testing/log_capture.hpp"
#include "tarvine/testing/test_support.hpp"

namespace tarvine::corvel {
namespace {

using testing::box_shape;
using testing::make_box;

// The second 5 comes after a 9, so it takes its place by the search, not at the end.
TEST(GameObjects, KeptInZOrderEqualZInInsertionOrder) {
    game g;
    const auto first5 = make_box(0, 0, {32, 32, 0, 5});
    const auto only3 = make_box(0, 0, {32, 32, 0, 3});
    const auto only9 = make_box(0, 0, {32, 32, 0, 9});
    const auto second5 = make_box(0, 0, {32, 32, 0, 5});
    const auto only0 = make_box(0, 0, {32, 32, 0, 0});
    for (const auto& e : {first5, only3, only9, second5, only0})
        g.add_object(e);
    const std::vector<entity_ref> expected{only0, only3, first5, second5, only9};
    const char* const tie = "of two objects of the same z, the later added does not come second";
    EXPECT_EQ(g.objects(), expected) << tie;
    EXPECT_EQ(g.query_objects(), expected) << tie;
    EXPECT_EQ(g.get_objects_in(0, 0, 8, 8), expected) << tie;

    second5->set_active(false);
    EXPECT_EQ(g.get_objects(), (std::vector<entity_ref>{only0, only3, first5, only9}));

    g.clear_objects();
    EXPECT_TRUE(g.objects().empty());
    EXPECT_TRUE(g.query_objects().empty());
}

// A script may make many objects at once: each takes its place by a few looks at the others,
// not by a walk past all of them. The looks are counted, not timed.
TEST(GameObjects, AddingManyLooksAtFewOthersEach) {
    class counted : public testing::box_entity {
    public:
        counted(std::int32_t z, std::int64_t& looks)
            : box_entity(0, 0, -1, {32, 32, 0, z}), looks_(looks) {}
        std::int32_t z() const override {
            ++looks_;
            return box_entity::z();
        }

    private:
        std::int64_t& looks_;
    };
    constexpr std::size_t count = 10000;
    std::int64_t looks = 0;
    game g;
    // A few drawn over the rest, as particles are over monsters.
    for (int i = 0; i < 3; ++i)
        g.add_object(new counted(30, looks));
    for (std::size_t i = 0; i < count; ++i)
        g.add_object(new counted(10 + static_cast<std::int32_t>(i % 2), looks));
    EXPECT_LT(looks, static_cast<std::int64_t>(count) * 64)
        << "adding an object walks past those before it";
    ASSERT_EQ(g.objects().size(), count + 3);
    for (std::size_t i = 0; i < g.objects().size(); ++i) {
        const std::int32_t z = g.objects()[i]->z();
        const std::int32_t expected = i < count / 2 ? 10 : i < count ? 11 : 30;
        ASSERT_EQ(z, expected) << "at " << i;
    }
}

TEST(GameObjects, QueriesByBox) {
    struct query_case {
        const char* name;
        std::int32_t x0, y0, x1, y1;  // pixels
        bool found;
    };
    // The object's box is 84..116 x 34..66 (pixels), half-open.
    const query_case cases[] = {
        {"inside", 90, 40, 100, 50, true},
        {"around", 0, 0, 200, 200, true},
        {"ends at its left edge", 0, 40, 84, 50, false},
        {"starts at its right edge", 116, 40, 200, 50, false},
        {"one pixel into its right edge", 115, 40, 200, 50, true},
        {"ends at its top edge", 90, 0, 100, 34, false},
        {"starts at its bottom edge", 90, 66, 100, 80, false},
        // A box that reaches past the 27-bit range wraps round to meet the start of the world.
        {"across the wrap", (1 << 24) - 10, 40, (1 << 24) + 90, 50, true},
    };
    game g;
    const auto e = make_box(100, 50);
    g.add_object(e);
    for (const query_case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(g.get_objects_in(c.x0, c.y0, c.x1, c.y1).size(), c.found ? 1u : 0u);
    }
    // Pixel numbers beyond what fine units hold wrap like the comparison does.
    EXPECT_EQ(g.get_objects_in(0, 0, (1 << 29) + 200, 200).size(), 1u);
    EXPECT_EQ(g.get_objects_in(-2147483647 - 1, 0, 2147483647, 200).size(), 0u);
    e->set_active(false);
    EXPECT_TRUE(g.get_objects_in(0, 0, 200, 200).empty());
}

TEST(GameObjects, EndGameDropsObjectsAndPlayer) {
    game g;
    EXPECT_FALSE(g.in_progress());
    g.set_player(make_box(0, 0));
    g.add_object(g.get_player());
    g.game_var("chapter") = 2;
    EXPECT_TRUE(g.in_progress());
    g.end_game();
    EXPECT_FALSE(g.in_progress());
    EXPECT_TRUE(g.game_ended());
    EXPECT_EQ(g.get_player(), nullptr);
    EXPECT_TRUE(g.objects().empty());
    EXPECT_EQ(g.game_var("chapter"), 2);  // variables outlive the game
}

// A save taken over several ticks follows its game by the game's mark: only a game made afresh
// changes it, never the objects of a check's part counted apart from the game's meanwhile.
TEST(GameState, TheHeldMarkChangesWithEachGameMadeAfreshAndWithNothingElse) {
    game g;
    const std::uint64_t first = g.held_mark();
    {
        game::apart_count count;
        const game::entities_apart apart(g, count);
        EXPECT_EQ(g.held_mark(), first) << "objects counted apart changed the game's mark";
    }
    EXPECT_EQ(g.held_mark(), first);
    g.start_afresh();
    const std::uint64_t second = g.held_mark();
    EXPECT_NE(second, first) << "a game started afresh kept the mark of the one before";
    g.start_from_snapshot();
    EXPECT_NE(g.held_mark(), second) << "a game gone back to its snapshot kept the mark";
    EXPECT_NE(g.held_mark(), first);
}

TEST(GameState, ReadingAVariableCreatesIt) {
    game g;
    EXPECT_EQ(g.game_var("difficulty"), 0);
    EXPECT_TRUE(g.game_vars().contains("difficulty"));
    g.game_var("difficulty") = 2;
    EXPECT_EQ(g.game_var("difficulty"), 2);
}

// A level holds flags only while one is set: asking, clearing a flag or the whole level, and the
// last flag cleared leave no entry of the level's, which a saved game would hold for nothing.
TEST(GameState, FlagsBelongToTheCurrentLevelAndAnEmptySetIsNotKept) {
    game g;
    g.set_current_level_name("area/one");
    EXPECT_FALSE(g.test_flag(4));
    g.set_flag(9, false);
    EXPECT_FALSE(g.level_flags().contains("area/one")) << "asking made an empty set";
    g.set_flag(4, true);
    g.set_flag(7, true);
    g.set_current_level_name("area/two");
    EXPECT_FALSE(g.test_flag(4));
    g.set_flag(4, true);

    g.clear_level_flags("area/one");
    EXPECT_FALSE(g.level_flags().contains("area/one")) << "clearing kept an empty set";
    EXPECT_TRUE(g.test_flag(4));
    g.set_flag(4, false);
    EXPECT_FALSE(g.level_flags().contains("area/two")) << "the last flag cleared kept its level";
    g.clear_level_flags("area/never");
    g.clear_level_flags("");
    EXPECT_EQ(g.level_flags().size(), 0u);
    EXPECT_EQ(g.saved_table_bytes(), saved_tables::empty_tables + g.minimap().saved_bytes());
}

// The tables' room check asks for the name of what it refuses only when it refuses it: scripts
// ask at every entry they set, and a name made for each took more than the rest of the check.
TEST(GameState, TheTablesRoomCheckNamesTheEntryOnlyWhenItRefusesIt) {
    game g;
    int named = 0;
    const std::function<std::string()> what = [&] {
        ++named;
        return std::string("The entry");
    };
    g.make_table_room(100, what);
    g.make_table_room(saved_tables::room - g.saved_table_bytes(), what);
    EXPECT_EQ(named, 0) << "the check named an entry it kept";
    try {
        g.make_table_room(saved_tables::room, what);
        ADD_FAILURE() << "the check kept more than the tables' room";
    } catch (const scripting_error& e) {
        EXPECT_EQ(std::string(e.what()).rfind("The entry cannot be kept", 0), 0u) << e.what();
    }
    EXPECT_EQ(named, 1);
}

// A level's first flag brings the level's entry in among the flags, and the room check counts
// the two together: with room for the flag alone, the first flag of a level that holds none is
// refused, and the tables stay within the scripts' share. A level that holds a flag already takes
// only the flag.
TEST(GameState, TheRoomCheckCountsALevelsEntryWithItsFirstFlag) {
    constexpr std::int32_t flag = 70'000;
    const std::string level = "area/one";
    const std::size_t first = saved_tables::level(level) + saved_tables::flag(flag);
    const struct {
        const char* tables;
        bool level_holds_a_flag;
        std::size_t left;
        bool kept;
    } cases[] = {
        {"room for the level's entry and its first flag", false, first, true},
        {"a byte short of it", false, first - 1, false},
        {"room for a flag of a level that holds one", true, saved_tables::flag(flag), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tables);
        game g;
        g.set_current_level_name(level);
        if (c.level_holds_a_flag)
            g.set_flag(1, true);
        ASSERT_NO_FATAL_FAILURE(testing::fill_tables_to(g, saved_tables::room - c.left));
        bool kept = true;
        try {
            g.make_flag_room(flag);
            g.set_flag(flag, true);
        } catch (const scripting_error&) {
            kept = false;
        }
        EXPECT_EQ(kept, c.kept);
        EXPECT_LE(g.saved_table_bytes(), saved_tables::room)
            << "a level's first flag was let past the scripts' share";
    }
}

// What the tables take in a saved game, which every script's request for room is weighed against,
// is kept by the operations that change them, whatever the change: it always equals the tables
// counted afresh.
TEST(GameState, EachTableKeepsWhatItTakesAsItChanges) {
    const struct {
        const char* step;
        void (*change)(game& g);
    } steps[] = {
        {"a variable read", [](game& g) { g.game_var("chapter"); }},
        {"a variable set", [](game& g) { g.game_var("chapter") = 123'456'789; }},
        {"a flag set",
         [](game& g) {
             g.set_current_level_name("area/one");
             g.set_flag(4, true);
         }},
        {"the same flag again", [](game& g) { g.set_flag(4, true); }},
        {"a flag of five bytes", [](game& g) { g.set_flag(-2147483647 - 1, true); }},
        {"a flag cleared that is not set", [](game& g) { g.set_flag(9, false); }},
        {"a flag set, then cleared",
         [](game& g) {
             g.set_flag(11, true);
             g.set_flag(11, false);
         }},
        {"a level's flags asked for",
         [](game& g) {
             g.set_current_level_name("area/two");
             g.test_flag(3);
             g.set_current_level_name("area/one");
         }},
        {"a level's flags cleared", [](game& g) { g.clear_level_flags("area/one"); }},
        {"a level's last flag cleared",
         [](game& g) {
             g.set_flag(12, true);
             g.set_flag(12, false);
         }},
        {"a minimap's room", [](game& g) { g.set_room("south", 3); }},
        {"another room of it", [](game& g) { g.set_room("south", 5); }},
        {"a minimap of a longer name", [](game& g) { g.set_room("the far north", 0); }},
        {"no minimap shown", [](game& g) { g.set_room("", -1); }},
        {"cells, one twice",
         [](game& g) {
             for (const map_cell_position& cell :
                  {map_cell_position{1, 2}, {1'000'000, -5}, {1, 2}})
                 g.triggered_cells().insert(cell);
         }},
        {"cells out of a window",
         [](game& g) {
             g.triggered_cells().erase_if([](map_cell_position c) { return c.first > 10; });
         }},
        {"variables read back, one name twice",
         [](game& g) {
             g.game_vars().clear();
             g.game_vars().add("a", 1);
             g.game_vars().add("a", 2);
         }},
        {"a level read back twice",
         [](game& g) {
             g.level_flags().add_level("x", {1, 200'000});
             g.level_flags().add_level("x", {3});
         }},
        {"a minimap replaced",
         [](game& g) {
             minimap_state m;
             m.set_room("west", 2);
             m.set_room("east wing", 7);
             g.minimap().replace(m);
         }},
        {"a game started afresh", [](game& g) { g.start_afresh(); }},
    };
    game g;
    for (const auto& s : steps) {
        s.change(g);
        EXPECT_EQ(g.saved_table_bytes(), testing::recounted_table_bytes(g)) << s.step;
    }
}

// Entries go in at the end of their tables without a search when they come in order, as a saved
// game reads them back; in any other order, and twice, each table still holds each entry once,
// in order, the first of two kept, and says whether it was added.
TEST(GameState, TablesTakeTheirEntriesInAnyOrder) {
    const std::vector<std::vector<std::int32_t>> orders = {
        {1, 2, 3, 40, 500}, {500, 40, 3, 2, 1}, {3, 500, 1, 40, 2}, {2, 2, 500, 1, 500, 40, 3, 1}};
    for (const std::vector<std::int32_t>& order : orders) {
        SCOPED_TRACE(::testing::PrintToString(order));
        game g;
        std::vector<bool> added[3];
        for (std::size_t i = 0; i < order.size(); ++i) {
            const std::int32_t n = order[i];
            added[0].push_back(g.game_vars().add(std::to_string(n), static_cast<std::int32_t>(i)));
            added[1].push_back(g.level_flags().set("x", n, true));
            added[2].push_back(g.triggered_cells().insert({n % 7, n}));
        }
        std::vector<bool> first;
        for (std::size_t i = 0; i < order.size(); ++i)
            first.push_back(std::find(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(i),
                                      order[i]) == order.begin() + static_cast<std::ptrdiff_t>(i));
        for (const std::vector<bool>& a : added)
            EXPECT_EQ(a, first) << "an entry met twice was added again, or a new one was not";
        std::vector<std::pair<std::string, std::int32_t>> variables, expected_variables;
        for (const auto& [name, v] : g.game_vars())
            variables.emplace_back(name, v);
        std::vector<std::int32_t> sorted = order;
        std::sort(sorted.begin(), sorted.end());
        sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
        std::vector<map_cell_position> expected_cells;
        for (const std::int32_t n : sorted) {
            const auto at = std::find(order.begin(), order.end(), n);
            expected_variables.emplace_back(std::to_string(n),
                                            static_cast<std::int32_t>(at - order.begin()));
            expected_cells.push_back({n % 7, n});
        }
        std::sort(expected_variables.begin(), expected_variables.end());
        std::sort(expected_cells.begin(), expected_cells.end());
        EXPECT_EQ(variables, expected_variables);
        ASSERT_NE(g.level_flags().find("x"), nullptr);
        EXPECT_EQ(std::vector<std::int32_t>(g.level_flags().find("x")->begin(),
                                            g.level_flags().find("x")->end()),
                  sorted);
        EXPECT_EQ(
            std::vector<map_cell_position>(g.triggered_cells().begin(), g.triggered_cells().end()),
            expected_cells);
        EXPECT_EQ(g.saved_table_bytes(), testing::recounted_table_bytes(g));
    }
}

TEST(GameState, DoorTimersOnlyForDoorsZeroToFifteen) {
    // In a child: a number that reached the timers would write outside them, and the crash that
    // may follow fails the test with the message below instead of ending the program.
    const auto outside_numbers = [] {
        game g;
        for (const std::int32_t n : {-1, 16, 1000, -2147483647 - 1}) {
            SCOPED_TRACE(n);
            g.open_door(n);
            EXPECT_FALSE(g.door_is_open(n));
            EXPECT_FALSE(g.count_down_door(n));
            g.close_door(n);
        }
        EXPECT_EQ(g.door_timers(), (std::array<std::int32_t, game::door_count>{}));
    };
    tarvine::testing::prepare_fork();
    EXPECT_EXIT(tarvine::testing::run_child_body(outside_numbers), ::testing::ExitedWithCode(0),
                "child passed")
        << "a door number outside 0..15 reached the door timers";

    game g;

    g.open_door(0);
    g.open_door(15);
    EXPECT_TRUE(g.door_is_open(0));
    EXPECT_TRUE(g.door_is_open(15));
    EXPECT_EQ(g.door_timers()[15], 32);
    g.close_door(0);
    EXPECT_FALSE(g.door_is_open(0));
    g.reset_doors();
    EXPECT_FALSE(g.door_is_open(15));
}

TEST(GameState, ViewSetAndScrolled) {
    game g;
    g.set_view(100, 200);
    g.scroll_view(5, -3);
    EXPECT_EQ(g.view_x(), 105);
    EXPECT_EQ(g.view_y(), 197);
    EXPECT_EQ(g.previous_view_x(), 100);
    EXPECT_EQ(g.previous_view_y(), 200);
    g.set_view(7, 8);
    EXPECT_EQ(g.previous_view_x(), 7);
    EXPECT_EQ(g.previous_view_y(), 8);
}

TEST(GameOverlay, LocationNameShownOnlyWhenNewAndNotEmpty) {
    testing::mount_demo_data();
    game g;
    g.set_overlay_text("A long message that the overlay lays out for the player to read", 50);
    ASSERT_NE(g.overlay_block(), nullptr);
    EXPECT_GT(g.overlay_block()->width(), 0);
    EXPECT_LE(g.overlay_block()->width(), 600);
    EXPECT_EQ(g.overlay_time(), 50);

    g.set_location_name("The Cellar");
    EXPECT_EQ(g.overlay_text(), "The Cellar");
    EXPECT_EQ(g.overlay_time(), 100);
    EXPECT_EQ(g.location_name(), "The Cellar");

    g.set_overlay_text("other", 3);
    g.set_location_name("The Cellar");  // the same place again
    EXPECT_EQ(g.overlay_text(), "other");
    g.set_location_name("");
    EXPECT_EQ(g.overlay_text(), "other");
    EXPECT_EQ(g.location_name(), "");
}

// A place's name is kept as far as the overlay shows it: an area's name of megabytes would
// otherwise go into every saved game, past what one may take.
TEST(GameOverlay, ALongLocationNameIsKeptAsFarAsItIsShown) {
    testing::mount_demo_data();
    game g;
    const log_capture log;
    g.set_location_name(std::string(std::size_t{17} << 20, 'N'));
    // Sizes, not the texts: a failure would print megabytes.
    EXPECT_EQ(g.location_name().size(), max_shown_text) << "the name was kept whole";
    EXPECT_EQ(g.overlay_text().size(), max_shown_text);
    EXPECT_EQ(log.texts_from(4).size(), 1u);
}

TEST(GameSound, VolumesByPosition) {
    struct sound_case {
        const char* name;
        std::int32_t x, y, volume;
        bool heard;
        std::int32_t left, right;
    };
    // The view at (0, 0): the ears are at (0, 240) and (640, 240).
    const sound_case cases[] = {
        {"at the left ear", 0, 240, 200, true, 200, 200 * 65536 / (640 * 640)},
        {"200 px right of the left ear", 200, 240, 100, true, 100, 100 * 65536 / (440 * 440)},
        {"midway between the ears", 320, 240, 100, true, 64, 64},
        {"300 px left of the picture", -300, 240, 255, true, 255 * 65536 / 90000,
         255 * 65536 / (940 * 940)},
        {"300 px left, quiet", -300, 240, 20, false, 0, 0},
        {"beyond 32-bit squares", 50000, 240, 255, false, 0, 0},
        {"far above", 320, -46000, 255, false, 0, 0},
    };
    for (const sound_case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto ears = displaced_volumes(c.x, c.y, 0, 0, c.volume);
        ASSERT_EQ(ears.has_value(), c.heard);
        if (ears) {
            EXPECT_EQ(ears->left, c.left);
            EXPECT_EQ(ears->right, c.right);
        }
    }
    // The view moves the ears with it.
    const auto moved = displaced_volumes(1000, 1240, 1000, 1000, 200);
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->left, 200);
}

TEST(GameRandom, SameSequenceFromTheDefaultSeed) {
    game a, b;
    boost::random::mt11213b reference;
    for (int i = 0; i < 100; ++i) {
        const std::uint32_t raw = a.random(0);
        EXPECT_EQ(raw, reference());
        const std::uint32_t die = b.random(6);
        EXPECT_EQ(die, raw % 6);
        EXPECT_LT(die, 6u);
    }
}

}  // namespace
}  // namespace tarvine::corvel
