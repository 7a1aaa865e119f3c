/*
 * Checks how item scripts become a table: which properties are read, what an error costs, how
 * names are looked up, and which items the game's own table leaves out. The parsing tests hand
 * source text straight to item_data and compare the resulting records with the messages logged
 * meanwhile. The last two tests read an items.txt instead, one from the demo data and one from a
 * temporary directory, and need the demo data mounted first.
 */
#include "game/items/item_table.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "game/gfx/tile_draw_flags.hpp"
#include "game/script/generic_execution_context.hpp"
#include "game/script/tests/recording_game.hpp"
#include "game/ui/tests/demo_data.hpp"
#include "tarvine/fs/dir_archive.hpp"
#include "tarvine/testing/log_capture.hpp"
#include "tarvine/testing/temp_dir.hpp"

namespace tarvine::corvel {
namespace {

// Turns the lookup's exception into its text, so a test can compare it in one line. "found"
// matches no error message, so a lookup that wrongly succeeds fails the comparison.
std::string illegal_name_message(const item_data& items, const std::string& name) {
    try {
        items.index_of(name);
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "found";
}

// Each bad entry costs what the error is in, and nothing more: the entry, or only the property.
TEST(ItemTable, LogsEachBadEntryAndKeepsTheRest) {
    struct bad_entry {
        const char* text;
        std::vector<std::string> log;
        std::vector<std::string> names;  // what the table holds afterwards, in index order
    };
    // An error in the head of an entry, such as a repeated name or a missing block, drops that
    // entry, and later ones close up: after the second A is dropped, B has index 1. An error in a
    // property or handler costs only that part, and reading goes on, so the last row logs three
    // lines for one item and still keeps it.
    const bad_entry cases[] = {
        {"item A:\n    value 1\nitem A:\n    value 2\nitem B:\n    value 3\n",
         {"Parse error on SYMBOL (':') [File: 'items.txt' Line: 3 Column: 7]: "
          "Duplicate item name"},
         {"A", "B"}},
        {"item A:\nitem B:\n    value 2\n",
         {"Parse error on NEWLINE [File: 'items.txt' Line: 2 Column: 1]: block expected"},
         {"B"}},
        {"item A: value 2\nitem B:\n    value 2\n",
         {"Parse error on WORD ('value') [File: 'items.txt' Line: 1 Column: 9]: "
          "block expected"},
         {"B"}},
        {"thing A:\n    value 1\nitem B:\n    value 2\n",
         {"Parse error on WORD ('thing') [File: 'items.txt' Line: 1 Column: 1]: "
          "expected keyword 'item'"},
         {"B"}},
        {"item A:\n    colour 3\n    value 4\n",
         {"Parse error on WORD ('3') [File: 'items.txt' Line: 2 Column: 12]: "
          "Illegal item property: 'colour'"},
         {"A"}},
        {"item A:\n    on drop:\n        return 1\n    value 4\n",
         {"Parse error on WORD ('drop') [File: 'items.txt' Line: 2 Column: 8]: "
          "Illegal event name: 'drop'"},
         {"A"}},
        {"item A:\n    equip_pos HAND\n    value 4\n",
         {"Parse error on NEWLINE [File: 'items.txt' Line: 3 Column: 1]: Invalid equip_pos"},
         {"A"}},
        {"item A:\n    text 5\n    value 4 4\n    appearance items\n",
         {"Parse error on WORD ('5') [File: 'items.txt' Line: 2 Column: 10]: expected string",
          "Parse error on WORD ('4') [File: 'items.txt' Line: 3 Column: 13]: expected newline",
          "Parse error on NEWLINE [File: 'items.txt' Line: 5 Column: 1]: expected word"},
         {"A"}},
    };
    for (const bad_entry& c : cases) {
        SCOPED_TRACE(c.text);
        // Must exist before the table does, because the messages are logged while item_data is
        // being constructed.
        log_capture log;
        const item_data items(c.text);
        EXPECT_EQ(log.texts(), c.log);
        for (const auto& line : log.lines())
            EXPECT_EQ(line.level, 4);
        std::vector<std::string> names;
        for (const item_record& item : items.items())
            names.push_back(item.name);
        EXPECT_EQ(names, c.names);
        EXPECT_EQ(items.size(), static_cast<std::int32_t>(c.names.size()));
        // -1 is the value of an item with no usable value line. In the last row "value 4 4" is
        // reported for its extra word, yet the value read before the error is kept.
        if (c.names.front() == "A") {  // the entry's good properties are kept
            EXPECT_NE(items[items.index_of("A")].value, -1);
        }
    }
}

TEST(ItemTable, ReadsEveryPropertyTheLastOfEachCounting) {
    log_capture log;
    // For a repeated property or handler the later one replaces the earlier: equip_pos ends as
    // RING, and the use handler returns 4, not 1. GOLD_COIN has only a value, which shows the
    // defaults of the rest.
    const item_data items(
        "# a comment\n"
        "item GOLD_COIN:\n"
        "    value 1\n"
        "item Ring:\n"
        "    appearance items ! [additive] 4\n"
        "    text \"A ring\\nof power\"\n"
        "    value 0x1F\n"
        "    equip_pos MEDALLION\n"
        "    equip_pos RING\n"
        "    on use:\n"
        "        return 1\n"
        "    on equip:\n"
        "        return 2\n"
        "    on unequip:\n"
        "        return 3\n"
        "    on use:\n"
        "        return 4\n");
    EXPECT_EQ(log.texts(), std::vector<std::string>{});
    ASSERT_EQ(items.size(), 2);
    const item_record& coin = items[0];
    EXPECT_EQ(coin.name, "GOLD_COIN");
    EXPECT_EQ(coin.appearance.tileset_name(), "");
    EXPECT_EQ(coin.text, "");
    EXPECT_EQ(coin.equip_pos, equip_position::none);
    EXPECT_FALSE(coin.on_use || coin.on_equip || coin.on_unequip);
    const item_record& ring = items[items.index_of("Ring")];
    EXPECT_EQ(ring.appearance.tileset_name(), "items");
    EXPECT_EQ(ring.appearance.tile(), 4);
    // The marks add up: "!" gives half opacity and "[additive]" the other flag.
    EXPECT_EQ(ring.appearance.flags(), tile_half_opacity | tile_additive);
    // The script holds a backslash followed by n, two characters, which the parser turns into one
    // line break.
    EXPECT_EQ(ring.text, "A ring\nof power");
    // Hexadecimal is accepted: 0x1F is 16 + 15.
    EXPECT_EQ(ring.value, 31);
    EXPECT_EQ(ring.equip_pos, equip_position::ring);
    testing::recording_game game;
    GenericExecutionContext context(nullptr, value(0));
    // Points at the handlers in the record, each paired with the number its script returns, so a
    // mix-up between events would show.
    const std::pair<const std::optional<script_function>*, int> handlers[] = {
        {&ring.on_use, 4}, {&ring.on_equip, 2}, {&ring.on_unequip, 3}};
    for (const auto& [handler, result] : handlers) {
        // Ends the test before an empty optional is dereferenced below, which would be undefined
        // behaviour.
        ASSERT_TRUE(handler->has_value());
        EXPECT_EQ((*handler)->run(context, {}).integer, result);
    }
}

TEST(ItemTable, ReadsValuesAndAppearanceMarks) {
    struct property_case {
        const char* line;
        std::int32_t value;
        std::int32_t flags;
    };
    // Signs before a number cancel in pairs, so "- - 3" is 3. Before a tile, "-" and "+" are
    // mirror marks: the same one twice undoes itself, while one of each sets both flags. An
    // unknown mark such as "[glow]" is skipped without a message. Rows with no value line expect
    // -1.
    const property_case cases[] = {
        {"value 0x1F", 31, 0},
        {"value - - 3", 3, 0},
        {"value -5", -5, 0},
        {"appearance items - - 2", -1, 0},
        {"appearance items - + 2", -1, tile_mirror_x | tile_mirror_y},
        {"appearance items [mono] [glow] 2", -1, tile_monochrome},
    };
    for (const property_case& c : cases) {
        SCOPED_TRACE(c.line);
        log_capture log;
        const item_data items(std::string("item A:\n    ") + c.line + "\n");
        EXPECT_EQ(log.texts(), std::vector<std::string>{});
        ASSERT_EQ(items.size(), 1);
        EXPECT_EQ(items[0].value, c.value);
        EXPECT_EQ(items[0].appearance.flags(), c.flags);
    }
}

TEST(ItemTable, AScriptErrorLeavesOnlyThatHandlerEmpty) {
    log_capture log;
    const item_data items(
        "item A:\n"
        "    on use:\n"
        "        return 1 +\n"
        "    on equip:\n"
        "        return 1\n"
        "    value 4\n");
    EXPECT_EQ(log.texts(), std::vector<std::string>{"Parse error on NEWLINE [File: 'items.txt' "
                                                    "Line: 4 Column: 1]: expected word"});
    ASSERT_EQ(items.size(), 1);
    EXPECT_FALSE(items[0].on_use);
    EXPECT_TRUE(items[0].on_equip);
    EXPECT_EQ(items[0].value, 4);
}

TEST(ItemTable, LookupsByNameAreExactAndNameTheMissingOne) {
    const item_data items("item GOLD_COIN:\n    value 1\nitem RING:\n    value 2\n");
    // Indices follow the order of the entries in the text and start at 0.
    EXPECT_EQ(items.index_of("GOLD_COIN"), 0);
    EXPECT_EQ(items.index_of("RING"), 1);
    EXPECT_EQ(illegal_name_message(items, "gold_coin"), "Illegal item name: 'gold_coin'");
    // Empty text is no error; it gives a table in which each lookup fails.
    const item_data empty("");
    EXPECT_EQ(empty.size(), 0);
    EXPECT_EQ(illegal_name_message(empty, "GOLD_COIN"), "Illegal item name: 'GOLD_COIN'");
}

// The game's own table, from the demo data's "items.txt".
TEST(ItemTable, TheDemoItemsLoadWithoutAMessage) {
    testing::mount_demo_data();
    log_capture log;
    const item_data& items = get_item_data();
    EXPECT_EQ(log.texts_from(3), std::vector<std::string>{});
    // The same object comes back each time, so references and indices taken from it agree between
    // callers.
    EXPECT_EQ(&get_item_data(), &items);
    EXPECT_EQ(items[item_index("HEALING_POTION")].appearance.tile(), 0);
    EXPECT_EQ(items[item_index("MANA_POTION")].appearance.tile(), 1);
    // GOLD_COIN has no price of its own; a negative value marks an item as not for sale.
    EXPECT_EQ(items[item_index("GOLD_COIN")].value, -1);
    const appearance ring = item_appearance("RING_SPEED");
    EXPECT_EQ(ring.tileset_name(), "items");
    EXPECT_EQ(items[item_index("RING_SPEED")].equip_pos, equip_position::ring);
    EXPECT_THROW(item_appearance("ring_speed"), std::runtime_error);
}

// An item whose picture cannot be drawn would fail every menu, icon and draw of it lying in the
// world, which ended the program: the game's table drops it with a line naming it.
TEST(ItemTable, TheGamesTableDropsItemsThatCannotBeDrawn) {
    // The archive below holds nothing but items.txt, so the "items" pictures that A and D need
    // come from the demo data.
    testing::mount_demo_data();
    const tarvine::testing::temp_dir dir;
    // B asks for a tile far beyond the set, and C has no appearance at all; both count as
    // undrawable.
    tarvine::testing::spill(dir / "items.txt",
                            "item A:\n    appearance items 0\nitem B:\n    appearance items 99999\n"
                            "item C:\n    value 1\nitem D:\n    appearance items 1\n");
    fs::dir_archive archive(dir.str());
    log_capture log;
    const item_data items = load_item_data(archive);
    ASSERT_EQ(items.size(), 2) << "an item that cannot be drawn stayed in the table";
    EXPECT_EQ(items.index_of("A"), 0);
    // D was fourth in the file and now has index 1: dropped items leave no gap in the numbering.
    EXPECT_EQ(items.index_of("D"), 1);
    // find reports a missing name with an empty result, where index_of would throw.
    EXPECT_FALSE(items.find("B"));
    std::vector<std::string> dropped = log.texts_from(4);
    // Keeps only the lines about dropped items, so other messages logged while loading do not
    // disturb the count.
    std::erase_if(dropped, [](const std::string& line) { return !line.starts_with("Item '"); });
    // Must stop the test on a wrong count, as the two elements are read by index next.
    ASSERT_EQ(dropped.size(), 2u) << ::testing::PrintToString(log.texts_from(4));
    EXPECT_TRUE(dropped[0].starts_with("Item 'B' dropped: its picture cannot be drawn: "))
        << dropped[0];
    EXPECT_TRUE(dropped[1].starts_with("Item 'C' dropped: its picture cannot be drawn: "))
        << dropped[1];
}

}  // namespace
}  // namespace tarvine::corvel
