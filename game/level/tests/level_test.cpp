/*
 * Writes small area files and tile maps to a temporary directory and loads them through a real
 * library, archive and tile cache. The tests compare the built level's records and the exact lines
 * logged at error level. The fixture's library caches what it reads, so a test that changes a file
 * must forget the areas or use a library of its own. The last test goes through the game's own
 * caches instead.
 */
#include "game/level/level.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "game/gfx/tile_cache.hpp"
#include "game/gfx/tile_files.hpp"
#include "game/gfx/tile_map.hpp"
#include "game/level/game_area.hpp"
#include "game/level/level_library.hpp"
#include "game/script/generic_execution_context.hpp"
#include "game/script/tests/recording_game.hpp"
#include "game/ui/tests/demo_data.hpp"
#include "tarvine/core/error.hpp"
#include "tarvine/core/log.hpp"
#include "tarvine/fs/dir_archive.hpp"
#include "tarvine/testing/log_capture.hpp"
#include "tarvine/testing/temp_dir.hpp"

namespace tarvine::corvel {
namespace {

using tarvine::testing::spill;
using tarvine::testing::temp_dir;

tileset_file one_tile() {
    tileset_file f;
    f.tile_width = 1;
    f.tile_height = 1;
    f.pixels = {0x00ff0000};
    f.tiles = {{0, {1}, 0}};
    return f;
}

// 4 × 3 cells over "one"; the map codes are given row by row.
tile_map_file map_with_codes(const std::vector<std::uint8_t>& codes) {
    tile_map_file f;
    f.tile_set = "one";
    f.width = 4;
    f.height = 3;
    // Nothing here checks the count: callers give 4 × 3 = 12 codes to fill the map.
    for (const std::uint8_t code : codes)
        f.cells.push_back({{1, 0, 0, 0}, code, 0, 0, 0});
    return f;
}

// A data directory with a few tile maps, a library over it, and the log.
class Levels : public ::testing::Test {
protected:
    // The members already stand over an empty directory when this runs; that works because areas
    // and maps are read at their first request.
    void SetUp() override {
        spill(dir_ / "tilesets/one.corvel_tileset", write_tileset_file(one_tile()));
        // Door 3's code twice (the later cell in reading order wins), door 4's once, and a
        // spawn code that is no door.
        put_map("ground", {0, 0x13, 0, 0, 0, 0, 0x13, 0x20, 0x14, 0, 0, 0});
        // Their codes are all 0, so door cells in these tests come from "ground".
        for (const char* name : {"sky", "clouds", "drops", "glow"})
            put_map(name, std::vector<std::uint8_t>(12, 0));
    }
    void put_map(const std::string& name, const std::vector<std::uint8_t>& codes) {
        spill(dir_ / ("maps/" + name + ".corvel_map"), write_tile_map_file(map_with_codes(codes)));
    }
    // Writing a name again replaces the file, but not what a library has cached from it.
    void put_area(const std::string& name, const std::string& text) {
        spill(dir_ / ("areas/" + name + ".txt"), text);
    }
    // The error-level lines; loading maps logs at lower levels.
    std::vector<std::string> errors() const { return log_.texts_from(4); }

    // Order matters: the archive needs the directory, the cache the archive, and the library both.
    // Destruction runs in reverse, so each goes before what it refers to.
    temp_dir dir_;
    fs::dir_archive archive_{dir_.str()};
    tile_cache tiles_{archive_};
    level_library library_{archive_,
                           [this](const std::string& name) { return tiles_.tile_map(name); }};
    log_capture log_;
};

// Gives the message of a runtime_error so that a test can compare the whole text. "no error" also
// covers a null level, and exceptions outside runtime_error pass through.
std::string runtime_error_of(level_library& library, const std::string& name) {
    try {
        library.level(name);
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "no error";
}

// Each bad line is logged with its message and changes nothing; the lines after it are read.
TEST_F(Levels, LogsEachBadCommandAndReadsOn) {
    struct bad_line {
        const char* area_line;  // before the room
        const char* room_line;  // inside it, after the primary layer
        std::string error;
    };
    const std::string at = " [File: 'areas/t.txt' ";
    const bad_line cases[] = {
        {"colour 3", "",
         "Parse error on WORD ('colour')" + at + "Line: 1 Column: 1]: " + "not an area command"},
        {"on map_code 256:\n    return 1", "",
         "Parse error on WORD ('256')" + at + "Line: 1 Column: 13]: Illegal map code"},
        {"on map_code -1:\n    return 1", "",
         "Parse error on SYMBOL ('-')" + at + "Line: 1 Column: 13]: Illegal map code"},
        {"", "exit north hall 1",
         "Parse error on WORD ('north')" + at + "Line: 4 Column: 10]: Invalid exit dir: 'north'"},
        {"", "layer sky primary",
         "Parse error on WORD ('primary')" + at + "Line: 4 Column: 15]: multiple primary layers"},
        {"", "layer sky fancy 1 2",
         "Parse error on WORD ('fancy')" + at +
             "Line: 4 Column: 15]: invalid layer type: 'fancy'\n"},
        {"", "door 16 inn 0",
         "Parse error on WORD ('16')" + at + "Line: 4 Column: 10]: invalid entry number 16\n"},
        {"", "entry -1 left",
         "Parse error on SYMBOL ('-')" + at + "Line: 4 Column: 11]: invalid entry number -1\n"},
        {"", "door 2 inn 0 entry up",
         "Parse error on WORD ('up')" + at + "Line: 4 Column: 24]: door 2: illegal dir 'up'\n"},
        {"", "entry 3 down",
         "Parse error on WORD ('down')" + at + "Line: 4 Column: 13]: door 3: illegal dir 'down'\n"},
        {"", "on exit:\n        return 1",
         "Parse error on WORD ('exit')" + at + "Line: 4 Column: 8]: Illegal event name: 'exit'"},
        {"", "dance",
         "Parse error on WORD ('dance')" + at +
             "Line: 4 Column: 5]: Illegal level command: 'dance'"},
        {"", "door 2 inn 0 key",
         "Parse error on NEWLINE" + at + "Line: 5 Column: 1]: expected word"},
    };
    for (const bad_line& c : cases) {
        SCOPED_TRACE(c.area_line + std::string(c.room_line));
        log_.clear();
        put_area("t", std::string(c.area_line) + "\nroom r:\n    layer ground primary\n    " +
                          c.room_line + "\n    music after\n");
        // A new library each round: the fixture's would return the "t/r" cached from the first
        // case.
        level_library library(archive_,
                              [this](const std::string& name) { return tiles_.tile_map(name); });
        const auto level = library.level("t/r");
        ASSERT_NE(level, nullptr);
        // One error exactly: the block under a bad "on" line must be skipped with it and add no
        // message of its own.
        EXPECT_EQ(errors(), std::vector<std::string>{c.error});
        // The music line follows the bad one, so it shows that reading went on.
        EXPECT_EQ(level->music(), "after");
        EXPECT_TRUE(level->background_layers().empty());
        EXPECT_EQ(level->exits()[0].level, "");
        // Door 2 is the telling one: "door 2 inn 0 entry up" has read its target before it fails,
        // and must not store it.
        for (const level_door& door : level->doors()) {
            EXPECT_EQ(door.target_level, "");
            EXPECT_EQ(door.entry_dir, 2);
        }
        EXPECT_FALSE(level->on_entry() || level->on_step());
        // Codes 256 and -1 must not land in a slot either.
        for (const auto& handler : level->handlers())
            EXPECT_FALSE(handler);
    }
}

TEST_F(Levels, BuildsEveryRecordOfARoom) {
    // The text mixes in forms that are easy to lose: a blank line inside the room, spaces round
    // the slash, numbers in hexadecimal, and "extra", an unknown word that ends a door's options
    // without an error.
    put_area("caves", R"(name "Deep Caves"
on map_code 0x20:
    return x * 100 + y * 10 + flag_id
room hall:
    layer sky normal
    layer clouds scroll 2 -1
    layer ground primary

    layer drops storm 3 0
    layer glow static_scroll 0 0x10
    exit left hall 2
    exit right town / square 1
    exit down hall 0x10
    door 3 inn 0 key IRON_KEY pic 5 no_open
    door 4 inn 1 entry left extra
    entry 5 left
    music tunnels
    overland
    wrap_v
    on entry:
        return 7
    on step:
        return 8
)");
    const auto level = library_.level("caves/hall");
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(errors(), std::vector<std::string>{});
    ASSERT_NE(level->primary(), nullptr);
    EXPECT_EQ(level->primary()->name(), "ground");
    // Flattens a layer to name, kind, dx and dy, so one comparison covers order and content:
    // "clouds 1 2 -1" is the map "clouds" of kind scroll with dx 2 and dy -1.
    const auto layer_maps = [](const std::vector<level_layer>& layers) {
        std::vector<std::string> names;
        for (const level_layer& l : layers)
            names.push_back(l.map->name() + " " + std::to_string(static_cast<int>(l.kind)) + " " +
                            std::to_string(l.dx) + " " + std::to_string(l.dy));
        return names;
    };
    // These two stand above the primary layer in the text, the next two below it.
    EXPECT_EQ(layer_maps(level->background_layers()),
              (std::vector<std::string>{"sky 0 0 0", "clouds 1 2 -1"}));
    EXPECT_EQ(layer_maps(level->foreground_layers()),
              (std::vector<std::string>{"drops 3 3 0", "glow 2 0 16"}));
    EXPECT_EQ(level->exit(level_edge::left).level, "caves/hall");
    EXPECT_EQ(level->exit(level_edge::left).entry, 2);
    EXPECT_EQ(level->exit(level_edge::right).level, "town/square");
    EXPECT_EQ(level->exit(level_edge::right).entry, 1);
    EXPECT_EQ(level->exit(level_edge::up).level, "");
    EXPECT_EQ(level->exit(level_edge::down).entry, 16);

    const level_door& three = level->doors()[3];
    // No room "inn" exists in the text: a target is stored as a name and not looked up.
    EXPECT_EQ(three.target_level, "caves/inn");
    EXPECT_EQ(three.target_entry, 0);
    EXPECT_EQ(three.key, "IRON_KEY");
    EXPECT_EQ(three.pic, 5);
    EXPECT_TRUE(three.no_open);
    EXPECT_EQ(three.entry_dir, 2);
    // Code 0x13 stands at indexes 1 and 6 of "ground". With 4 cells a row these are (1, 0) and (2,
    // 1), and the later one wins.
    EXPECT_EQ(std::pair(three.cell_x, three.cell_y), std::pair(2, 1));
    const level_door& four = level->doors()[4];
    EXPECT_EQ(four.target_level, "caves/inn");
    EXPECT_EQ(four.target_entry, 1);
    EXPECT_EQ(four.entry_dir, 6);
    EXPECT_EQ(four.pic, -1);
    EXPECT_FALSE(four.no_open);
    EXPECT_EQ(std::pair(four.cell_x, four.cell_y), std::pair(0, 2));
    // Set by "entry 5 left" alone, without a door line.
    EXPECT_EQ(level->doors()[5].entry_dir, 6);
    EXPECT_EQ(level->doors()[5].target_level, "");
    // Door 0 would need code 16, which "ground" lacks.
    EXPECT_EQ(std::pair(level->doors()[0].cell_x, level->doors()[0].cell_y), std::pair(-1, -2));

    EXPECT_EQ(level->music(), "tunnels");
    EXPECT_EQ(level->flags(), Level::overland | Level::wrap_v);
    EXPECT_EQ(level->display_name(), "Deep Caves");

    testing::recording_game game;
    GenericExecutionContext context(nullptr, value(0));
    ASSERT_TRUE(level->on_entry() && level->on_step());
    EXPECT_EQ(level->on_entry()->run(context, {}).integer, 7);
    EXPECT_EQ(level->on_step()->run(context, {}).integer, 8);
    const auto& spawn = level->handlers()[0x20];
    ASSERT_TRUE(spawn);
    EXPECT_EQ(spawn->parameter_count, 3);
    // Three different digits show the order of the parameters: x 3, y 4 and flag_id 5 give 300 +
    // 40 + 5 = 345.
    const value arguments[] = {value(3), value(4), value(5)};
    EXPECT_EQ(spawn->run(context, arguments).integer, 345);
}

// A later room of a name replaces the earlier; an import copies only the slots it fills, over
// what the area had; an area loaded after a level was built does not change it.
TEST_F(Levels, LaterRoomsAndImportedHandlersReplaceEarlierOnes) {
    put_area("base", "on map_code 40:\n    return 40\non map_code 41:\n    return 41\n");
    // Slot 41 is filled both here and in "base", 42 only here and 40 only there, so overwriting,
    // keeping and adding are each tried.
    put_area("town", R"(on map_code 41:
    return 1041
on map_code 42:
    return 1042
import base
room hall:
    layer ground primary
    music first
room hall:
    layer ground primary
    music second
)");
    const auto level = library_.level("town/hall");
    ASSERT_NE(level, nullptr);
    // The later room is played, and the earlier one's loss said.
    EXPECT_EQ(errors(), std::vector<std::string>{"Room 'hall' of areas/town.txt on line 9 "
                                                 "replaces the room of that name on line 6"});
    EXPECT_EQ(level->music(), "second");
    testing::recording_game game;
    GenericExecutionContext context(nullptr, value(0));
    const value arguments[] = {value(0), value(0), value(0)};
    // 40 comes from "base", 41 changes from 1041 to the imported 41, and 42 keeps 1042.
    for (const int code : {40, 41, 42}) {
        SCOPED_TRACE(code);
        ASSERT_TRUE(level->handlers()[static_cast<std::size_t>(code)]);
        EXPECT_EQ(
            level->handlers()[static_cast<std::size_t>(code)]->run(context, arguments).integer,
            code == 42 ? 1042 : code);
    }
    EXPECT_FALSE(level->handlers()[43]);
    EXPECT_EQ(library_.area("base"), library_.area("base"));
}

// A level's name ("AREA/ROOM") takes at most 255 bytes, as a file's name does: a room whose name
// would make it longer is left out, said with its file and line, and the rooms after it are read.
TEST_F(Levels, ARoomWhoseLevelsNameIsTooLongIsLeftOutNamingItsLine) {
    // With "caves/", 255 bytes and 256.
    const std::string longest = "r" + std::string(248, 'x');
    // "caves/" is 6 bytes and longest 249, 255 together; one more byte passes the limit.
    const std::string longer = longest + "x";
    put_area("caves", "room " + longer + ":\n    layer ground primary\nroom " + longest +
                          ":\n    layer ground primary\nroom hall:\n    layer ground primary\n");
    // The name goes through log_quote here as it does in the library, so the test does not depend
    // on how long names are shown.
    EXPECT_EQ(runtime_error_of(library_, "caves/" + longer),
              "Room not found in area: '" + log_quote(longer) + "'");
    EXPECT_NE(library_.level("caves/" + longest), nullptr);
    EXPECT_NE(library_.level("caves/hall"), nullptr);
    EXPECT_EQ(errors(), std::vector<std::string>{"Room '" + log_quote(longer) +
                                                 "' of areas/caves.txt on line 1 is left out: "
                                                 "its level's name takes 256 bytes, more than the "
                                                 "255 a level's name may take"});
}

// A room's block is read only when its level is first built, long after its file: its errors
// are capped as the file's are, a page of the log and one line that counts the rest.
TEST_F(Levels, ARoomsErrorsPastAHundredAreCounted) {
    const char* const bad_lines[] = {"dance", "exit north hall 1", "door 16 inn 0",
                                     "on exit:\n        return 1", "layer sky fancy 1 2"};
    std::string room = "room r:\n    layer ground primary\n";
    // 150 lines are 30 rounds of the five, and each line gives one error, block included.
    for (int i = 0; i < 150; ++i)
        room += std::string("    ") + bad_lines[i % 5] + "\n";
    put_area("t", room + "    music after\n");
    // Reading the area passes over the room's block; the errors arise when the level is built,
    // later in this same call.
    const auto level = library_.level("t/r");
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(level->music(), "after");
    const std::vector<std::string> logged = errors();
    ASSERT_EQ(logged.size(), 101u) << "a room's errors were logged without bound";
    // 100 errors are logged singly and the other 150 - 100 = 50 counted in the last line.
    EXPECT_EQ(logged.back(), "... and 50 more errors in areas/t.txt");
}

TEST_F(Levels, CachesAreasAndLevels) {
    put_area("caves", "room hall:\n    layer ground primary\n");
    const auto level = library_.level("caves/hall");
    EXPECT_EQ(library_.level("caves/hall"), level);
    EXPECT_EQ(library_.area("caves"), library_.area("caves"));
    // The file is not read again until the library forgets what it read.
    put_area("caves", "room hall:\n    layer sky primary\n");
    EXPECT_EQ(library_.level("caves/hall")->primary()->name(), "ground");
    library_.forget_areas();
    EXPECT_EQ(library_.level("caves/hall")->primary()->name(), "sky");
}

// A cycle of imports, itself included, costs only the import line that closes it.
TEST_F(Levels, RefusesCyclicImports) {
    put_area("a", "import b\non map_code 50:\n    return 50\nroom r:\n    layer ground primary\n");
    put_area("b", "on map_code 51:\n    return 51\nimport a\n");
    put_area("c", "import c\nname \"Loop\"\n");
    // Reading "a" starts "b", whose import of "a" is refused while "a" is still being read. The
    // rest of "b" stands, so "a" receives handler 51 from it.
    const auto level = library_.level("a/r");
    ASSERT_NE(level, nullptr);
    EXPECT_TRUE(level->handlers()[50] && level->handlers()[51]);
    EXPECT_EQ(library_.area("c")->display_name(), "Loop");
    EXPECT_EQ(errors(), (std::vector<std::string>{
                            "Parse error on WORD ('a') [File: 'areas/b.txt' Line: 3 Column: 8]: "
                            "Cyclic area import: 'a'",
                            "Parse error on WORD ('c') [File: 'areas/c.txt' Line: 1 Column: 8]: "
                            "Cyclic area import: 'c'"}));
}

// What a caller asking for a level must check before it changes anything.
TEST_F(Levels, ReportsLevelsThatCannotBePlayed) {
    put_area("caves", "room hall:\n    layer ground primary\nroom bare:\n    music main\n");
    // A name without a slash gives null and a log line, where the failures below throw.
    EXPECT_EQ(library_.level("caves"), nullptr);
    EXPECT_EQ(errors(), std::vector<std::string>{"Level does not exist: 'caves'"});
    EXPECT_EQ(runtime_error_of(library_, "caves/nowhere"), "Room not found in area: 'nowhere'");
    // Asked twice, since a refused room must not be cached and returned the second time.
    for (int twice = 0; twice < 2; ++twice)
        EXPECT_EQ(runtime_error_of(library_, "caves/bare"), "Room has no primary layer: 'bare'");
    EXPECT_THROW(library_.level("mines/hall"), file_not_found);
    EXPECT_THROW(library_.area("mines"), file_not_found);
    // The file lies beside "areas/", where a name with ".." would reach it.
    spill(dir_ / "secret.txt", "room hall:\n    layer ground primary\n");
    // Calls area() directly, which runtime_error_of does not, and fails the test if the file is
    // read.
    try {
        library_.area("../secret");
        ADD_FAILURE() << "read outside areas/";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Invalid area name: '../secret'");
    }
    EXPECT_EQ(runtime_error_of(library_, "/hall"), "Invalid area name: ''");
    EXPECT_NE(library_.level("caves/hall"), nullptr);
}

// The game's own caches over the demo data.
TEST(LevelsDemo, BuildsEveryRoomOfTheDemoArea) {
    corvel::testing::mount_demo_data();
    log_capture log;
    const auto area = get_area("demo");
    // Keeps the loop below from passing on an empty area.
    ASSERT_GE(area->room_names().size(), 3U);
    for (const std::string& room : area->room_names()) {
        SCOPED_TRACE(room);
        const auto level = get_level("demo/" + room);
        ASSERT_NE(level, nullptr);
        EXPECT_EQ(get_level("demo/" + room), level);
        EXPECT_GT(level->primary()->width(), 0);
    }
    // Level 4 and up are errors; lower lines may appear while maps load.
    for (const auto& line : log.lines())
        EXPECT_LT(line.level, 4) << line.text;
}

}  // namespace
}  // namespace tarvine::corvel
