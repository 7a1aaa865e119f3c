/*
 * Feeds missile definitions as text to read_missile_types and checks both what lands in the
 * missile_data table and which error lines are logged. The reading tests use a fresh table and log
 * capture for each text, so the lines compared belong to that text alone; the capture has to exist
 * before the read. The last test looks at the shared table behind get_missile_data instead.
 * Sprites are looked up during the read, so the fixture mounts the demo data before a test and
 * clears the tile caches after it.
 */
#include "game/world/effects/missile_table.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "game/gfx/tile_cache.hpp"
#include "game/ui/tests/demo_data.hpp"
#include "tarvine/testing/log_capture.hpp"

namespace tarvine::corvel {
namespace {

// The error lines only: which tile sets load (at info level) depends on what ran before.
std::vector<std::string> errors_of(const log_capture& log) {
    std::vector<std::string> errors;
    // The order of the log is kept, so comparing the whole vector catches an extra, a missing or a
    // swapped message.
    for (const auto& line : log.lines())
        if (line.level == 4)
            errors.push_back(line.text);
    return errors;
}

std::vector<std::string> names_of(const missile_data& table) {
    // Table order is the order of the kept blocks in the text, and index_of counts in that order
    // from 0.
    std::vector<std::string> names;
    for (const missile_type& type : table.types())
        names.push_back(type.name);
    return names;
}

// The sprites come from the demo data's tile sets ("missile16x16" is 16 × 16, "missile32x16"
// 32 × 16).
class MissileTable : public ::testing::Test {
protected:
    void SetUp() override { testing::mount_demo_data(); }
    // The sets read here leave with the test: a set logs a tile it lacks only at its first use.
    void TearDown() override { clear_tile_caches(); }
};

TEST_F(MissileTable, ReadsEveryPropertyInFileOrder) {
    log_capture log;
    missile_data table;
    // BOLT gives its damage in hexadecimal and sets its width twice with other properties in
    // between. ARROW gives no box at all, which sends it to the sprite's size.
    read_missile_types(
        "# bolts\n"
        "missile BOLT:\n"
        "    appearance missile16x16 2\n"
        "    damage 0x7 fire\n"
        "    width 7\n"
        "    height -3\n"
        "    gravity\n"
        "    float\n"
        "    underwater\n"
        "    rotate\n"
        "    width 9\n"
        "missile ARROW:\n"
        "    appearance missile32x16 0\n"
        "    damage 5\n",
        table);
    EXPECT_EQ(errors_of(log), std::vector<std::string>{});
    // An ASSERT, because at(0) and at(1) below would throw on a shorter table.
    ASSERT_EQ(names_of(table), (std::vector<std::string>{"BOLT", "ARROW"}));
    EXPECT_EQ(table.index_of("ARROW"), 1);
    const missile_type& bolt = table.at(0);
    EXPECT_EQ(bolt.appearance.tileset_name(), "missile16x16");
    EXPECT_EQ(bolt.appearance.tile(), 2);
    EXPECT_EQ(bolt.appearance.flags(), 0);
    EXPECT_EQ(bolt.damage, 7);
    EXPECT_EQ(bolt.damage_type, 6);
    EXPECT_TRUE(bolt.gravity && bolt.floats && bolt.underwater && bolt.rotate);
    EXPECT_FALSE(bolt.mirror_horizontal || bolt.mirror_vertical);
    // The last width counts; a height of 0 or less is the sprite's.
    EXPECT_EQ(bolt.width, 9);
    // Half the box in whole pixels: 9 / 2 gives 4, the remainder is dropped.
    EXPECT_EQ(bolt.x_offset, 4);
    EXPECT_EQ(bolt.height, 16);
    EXPECT_EQ(bolt.y_offset, 8);
    // A damage without a type word is physical; the box the block leaves out is the sprite's.
    const missile_type& arrow = table.at(1);
    EXPECT_EQ(arrow.damage, 5);
    EXPECT_EQ(arrow.damage_type, 3);
    EXPECT_FALSE(arrow.gravity || arrow.floats || arrow.underwater || arrow.rotate);
    EXPECT_EQ(arrow.width, 32);
    EXPECT_EQ(arrow.height, 16);
    // The offsets follow the box in use, here the sprite's: 32 / 2 = 16 across and 16 / 2 = 8
    // down.
    EXPECT_EQ(arrow.x_offset, 16);
    EXPECT_EQ(arrow.y_offset, 8);
}

TEST_F(MissileTable, DamageAndMirrorLines) {
    struct line_case {
        const char* lines;
        std::int32_t damage, damage_type;
        bool horizontal, vertical;
        std::vector<std::string> log;
    };
    // An unknown word does not cost the whole line: "damage 3 frost" keeps its 3 points and gets
    // type -1, and "mirror sideways" still mirrors horizontally, as a bare "mirror" does. Both log
    // one error.
    const line_case cases[] = {
        {"", 0, 0, false, false, {}},  // no damage line: none, of type cold
        {"damage 3 gas\n", 3, 8, false, false, {}},
        {"damage 3 frost\n", 3, -1, false, false, {"Illegal damage type: 'frost'"}},
        {"mirror\n", 0, 0, true, false, {}},
        {"mirror vert\n", 0, 0, false, true, {}},
        {"mirror vert horiz\n", 0, 0, true, true, {}},
        {"mirror sideways\n", 0, 0, true, false, {"Illegal type of missile mirroring: sideways"}},
    };
    for (const line_case& c : cases) {
        SCOPED_TRACE(c.lines);
        log_capture log;
        missile_data table;
        // The case's line goes behind the block's indent. In the empty case the text therefore
        // ends in four spaces without a newline, and that has to read without an error too.
        read_missile_types(std::string("missile M:\n    appearance missile16x16 0\n    ") + c.lines,
                           table);
        EXPECT_EQ(errors_of(log), c.log);
        // None of these cases drops the missile, not even the two that log an error.
        ASSERT_EQ(table.size(), 1);
        const missile_type& m = table.at(0);
        EXPECT_EQ(m.damage, c.damage);
        EXPECT_EQ(m.damage_type, c.damage_type);
        EXPECT_EQ(m.mirror_horizontal, c.horizontal);
        EXPECT_EQ(m.mirror_vertical, c.vertical);
    }
}

// A bad line costs that line, a bad head its block, a sprite that cannot be found its block;
// reading goes on after each.
TEST_F(MissileTable, LogsEachBadBlockAndKeepsTheRest) {
    struct bad_block {
        const char* text;
        std::vector<std::string> log;
        std::vector<std::string> names;
    };
    const bad_block cases[] = {
        {"missile A:\n    appearance missile8x8 0\n"
         "missile A:\n    appearance missile8x8 3\n"
         "missile B:\n    appearance missile8x8 4\n",
         {"Parse error on SYMBOL (':') [File: 'missiles.txt' Line: 3 Column: 10]: "
          "Duplicate missile name"},
         {"A", "B"}},
        {"missile A:\n    colour 3\n    appearance missile8x8 0\n    width 2 2\n",
         {"Parse error on WORD ('3') [File: 'missiles.txt' Line: 2 Column: 12]: "
          "Illegal missile property: 'colour'",
          "Parse error on WORD ('2') [File: 'missiles.txt' Line: 4 Column: 13]: "
          "expected newline"},
         {"A"}},
        {"particle A:\n    appearance missile8x8 0\nmissile B:\n    appearance missile8x8 0\n",
         {"Parse error on WORD ('particle') [File: 'missiles.txt' Line: 1 Column: 1]: "
          "expected keyword 'missile'"},
         {"B"}},
        {"missile A:\nmissile B:\n    appearance missile8x8 0\n",
         {"Parse error on NEWLINE [File: 'missiles.txt' Line: 2 Column: 1]: block expected"},
         {"B"}},
        // A block the game could never draw is dropped alone, however it is sized.
        {"missile A:\n    damage 3\n    width 4\n    height 4\n"
         "missile B:\n    appearance missile8x8 0\n",
         {"Missile 'A' dropped: no appearance"},
         {"B"}},
        {"missile A:\n    appearance missile8x8 99\nmissile B:\n    appearance missile8x8 0\n",
         {"Attempted to access out-of-bounds tile: missile8x8:99",
          "Missile 'A' dropped: Attempted to access out-of-bounds tile: missile8x8:99"},
         {"B"}},
        {"missile A:\n    appearance lost_missile_sprites 0\nmissile B:\n    appearance missile8x8 "
         "0\n",
         {"Unable to find file 'tilesets/lost_missile_sprites.corvel_tileset'.",
          "Attempted to access out-of-bounds tile: lost_missile_sprites:0",
          "Missile 'A' dropped: Attempted to access out-of-bounds tile: lost_missile_sprites:0"},
         {"B"}},
    };
    for (const bad_block& c : cases) {
        SCOPED_TRACE(c.text);
        log_capture log;
        missile_data table;
        read_missile_types(c.text, table);
        EXPECT_EQ(errors_of(log), c.log);
        EXPECT_EQ(names_of(table), c.names);
        // Tile 0 shows that the first of two blocks with the same name stays: the second A asks
        // for tile 3. The guard is needed because at(0) throws on an empty table.
        if (!c.names.empty()) {
            EXPECT_EQ(table.at(0).appearance.tile(), 0);
        }
    }
}

TEST_F(MissileTable, TheGamesTableHoldsEveryNameTheGameLaunches) {
    const missile_data& table = get_missile_data();
    // Two calls give the same object and not a copy, so entries can be compared by address.
    EXPECT_EQ(&table, &get_missile_data());
    for (const char* name : {"SNOWBALL", "SPARK", "FLAME_DART", "VERT_COLD_BLAST",
                             "HORIZ_COLD_BLAST", "LIGHTNING_BALL", "DARK_BOLT", "MINOR_SPARK_0",
                             "MINOR_SPARK_1", "MINOR_SPARK_2", "MINOR_SPARK_3", "LIGHT_SPARK"}) {
        SCOPED_TRACE(name);
        // at() has to undo index_of(), so a name mapped to its neighbour's index fails here.
        EXPECT_EQ(table.at(table.index_of(name)).name, name);
    }
    try {
        // Lookup minds the case: SPARK is in the list above, yet spark must not find it.
        table.index_of("spark");
        FAIL() << "a name of another case was found";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Illegal missile name: 'spark'");
    }
    // size() is the first index past the end; together with -1 it tests both sides of the valid
    // range.
    EXPECT_THROW(table.at(table.size()), std::out_of_range);
    EXPECT_THROW(table.at(-1), std::out_of_range);
}

}  // namespace
}  // namespace tarvine::corvel
