/*
 * Writes tile sets and maps into a temporary directory, loads them by name through tile_cache and
 * compares both the objects and the exact log lines. The log shows whether a file was read: a name
 * already cached adds no line, even when its load failed. A map names its tile set, so loading the
 * map fetches the set through the same cache, after the map's own line. The last test ties the
 * game's shared cache to the life of an SDL instance.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "game/gfx/sdl_instance.hpp"
#include "game/gfx/tile_cache.hpp"
#include "game/gfx/tile_files.hpp"
#include "game/gfx/tile_map.hpp"
#include "game/gfx/tile_set.hpp"
#include "tarvine/fs/compound_archive.hpp"
#include "tarvine/fs/dir_archive.hpp"
#include "tarvine/testing/log_capture.hpp"
#include "tarvine/testing/temp_dir.hpp"

namespace tarvine::corvel {
namespace {

using testing::spill;
using testing::temp_dir;
using lines = std::vector<std::pair<int, std::string>>;

tileset_file two_tiles() {
    tileset_file f;
    f.tile_width = 1;
    f.tile_height = 1;
    f.pixels = {0x00ff0000, 0x0000ff00};
    // A tile is its number, its frame words and an attribute. Image numbers start at 1, so tile 0
    // shows the first pixel and tile 1 the second.
    f.tiles = {{0, {1}, 0}, {1, {2}, 0}};
    return f;
}

tile_map_file map_over(const std::string& set, std::uint16_t layer0) {
    tile_map_file f;
    f.tile_set = set;
    f.width = 2;
    f.height = 1;
    // Layer words are tile number + 1, with 0 for nothing: over two_tiles the words 1 and 2 are
    // valid and 3 is not. The value after the layers is the map code, 7 or 8, by which the tests
    // tell the two cells apart.
    f.cells = {{{layer0, 0, 0, 0}, 7, 0, 0, 0}, {{2, 0, 0, 0}, 8, 0, 0, 0}};
    return f;
}

// A data directory of writer-made files and a cache over it, with the log of both.
class TileCache : public ::testing::Test {
protected:
    void SetUp() override {
        put("tilesets/two.corvel_tileset", write_tileset_file(two_tiles()));
        put("maps/room.corvel_map", write_tile_map_file(map_over("two", 1)));
    }
    void put(const std::string& name, const std::string& bytes) { spill(dir_ / name, bytes); }
    lines logged() const {
        lines result;
        for (const auto& l : log_.lines())
            result.emplace_back(l.level, l.text);
        return result;
    }

    // The order of these members matters: the archive reads dir_ and the cache reads the archive,
    // so each must be built before its user and destroyed after it. log_ comes last and so
    // captures nothing of their construction.
    temp_dir dir_;
    fs::dir_archive archive_{dir_.str()};
    tile_cache cache_{archive_};
    log_capture log_;
};

TEST_F(TileCache, EachNameIsReadOnce) {
    const auto set = cache_.tileset("two");
    EXPECT_EQ(set->name(), "two");
    EXPECT_EQ(set->image_count(), 2);
    EXPECT_EQ(cache_.tileset("two"), set);
    const auto map = cache_.tile_map("room");
    // The same pointer shows that the map took its set from the cache; accordingly the log has no
    // second line for the set.
    EXPECT_EQ(map->tile_set(), set);
    EXPECT_EQ(map->get_map_code(1, 0), 8u);
    EXPECT_EQ(cache_.tile_map("room"), map);
    EXPECT_EQ(logged(), (lines{{2, "Loading tileset two..."}, {2, "Loading tile map room..."}}));
}

TEST_F(TileCache, MissingFilesLogOnceAndStayEmpty) {
    // Ten rounds still give one pair of lines per name, so the empty result of a failed load is
    // cached like a good one.
    for (int i = 0; i < 10; ++i) {
        const auto set = cache_.tileset("gone");
        EXPECT_EQ(set->tile_width(), 0);
        EXPECT_EQ(set->tile_slots(), 0);
        const auto map = cache_.tile_map("gone");
        EXPECT_EQ(map->tile_set(), nullptr);
        // The OR is 0 only when both sizes are 0.
        EXPECT_EQ(map->width() | map->height(), 0);
    }
    EXPECT_EQ(logged(), (lines{
                            {2, "Loading tileset gone..."},
                            {4, "Unable to find file 'tilesets/gone.corvel_tileset'."},
                            {2, "Loading tile map gone..."},
                            {4, "Unable to find file 'maps/gone.corvel_map'."},
                        }));
}

TEST_F(TileCache, DamagedFilesCountAsMissing) {
    const std::string set = write_tileset_file(two_tiles());
    put("tilesets/cut.corvel_tileset", set.substr(0, set.size() - 1));
    // The length is given because a string made from the literal alone would stop at its first
    // zero byte. The file ends at byte 4, which is the position the error reports.
    put("maps/cut.corvel_map", std::string("\1\0\0\0", 4));
    // Word 3 means tile 2, one past the tiles of "two". That can be told only with the set at
    // hand, so the set's loading line comes before the error.
    put("maps/past.corvel_map", write_tile_map_file(map_over("two", 3)));
    // The missing set "gone" yields an empty one, in which even word 1 names nothing. The error is
    // at byte 20 rather than 19 because this set's name is one byte longer than "two".
    put("maps/unset.corvel_map", write_tile_map_file(map_over("gone", 1)));
    // The second round must add no lines to the log.
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(cache_.tileset("cut")->image_count(), 0);
        for (const char* name : {"cut", "past", "unset"})
            EXPECT_EQ(cache_.tile_map(name)->tile_set(), nullptr) << name;
    }
    EXPECT_EQ(
        logged(),
        (lines{
            {2, "Loading tileset cut..."},
            {4,
             "Invalid tile set 'tilesets/cut.corvel_tileset': Read past end of stream. "
             "(at byte 45)"},
            {2, "Loading tile map cut..."},
            {4, "Invalid tile map 'maps/cut.corvel_map': Read past end of stream. (at byte 4)"},
            {2, "Loading tile map past..."},
            {2, "Loading tileset two..."},
            {4,
             "Invalid tile map 'maps/past.corvel_map': Layer word 3 names no tile of set "
             "'two' (at byte 19)"},
            {2, "Loading tile map unset..."},
            {2, "Loading tileset gone..."},
            {4, "Unable to find file 'tilesets/gone.corvel_tileset'."},
            {4,
             "Invalid tile map 'maps/unset.corvel_map': Layer word 1 names no tile of set "
             "'gone' (at byte 20)"},
        }));
}

TEST_F(TileCache, NamesThatAreNoPlainFileNamesAreRefused) {
    // Seen from tilesets/, this valid set is "../x/tilesets/x". Were the name joined to the path
    // unchecked, map x would load and have a set, so the null set below shows that the name was
    // refused.
    put("x/tilesets/x.corvel_tileset", write_tileset_file(two_tiles()));
    put("maps/x.corvel_map", write_tile_map_file(map_over("../x/tilesets/x", 0)));
    // The entry with the embedded zero needs its explicit length, or it would be plain "two", a
    // valid name. The last entry is one byte over the limit; a name of exactly the limit is
    // accepted at the end of the test.
    const std::string names[] = {"",
                                 "a/b",
                                 "a\\b",
                                 std::string("two\0", 4),
                                 "..",
                                 "x..y",
                                 std::string(max_resource_name_bytes + 1, 'x')};
    for (const std::string& name : names) {
        EXPECT_FALSE(is_resource_name(name)) << name;
        EXPECT_EQ(cache_.tileset(name)->image_count(), 0) << name;
        EXPECT_EQ(cache_.tile_map(name)->tile_set(), nullptr) << name;
    }
    EXPECT_EQ(cache_.tile_map("x")->tile_set(), nullptr);
    const lines expected_start = {
        {4, "Invalid tile set name ''"},
        {4, "Invalid tile map name ''"},
        {4, "Invalid tile set name 'a/b'"},
    };
    const lines got = logged();
    // Guards the begin() + 3 below. The lines compared there also show that a refused name is
    // reported without a loading line.
    ASSERT_GE(got.size(), 3u);
    EXPECT_EQ(lines(got.begin(), got.begin() + 3), expected_start);
    EXPECT_NE(std::find(got.begin(), got.end(),
                        std::pair<int, std::string>{4, "Invalid tile set name '../x/tilesets/x'"}),
              got.end());
    for (const std::string& name :
         {std::string("two"), std::string("map000102"), std::string("a.b"), std::string("-x+"),
          std::string(max_resource_name_bytes, 'x')})
        EXPECT_TRUE(is_resource_name(name)) << name;
}

TEST_F(TileCache, ClearingDropsMapsAndSetsAndLaterLoadsReadAgain) {
    // Weak pointers, because a shared one held here would keep the objects alive past clear(). The
    // map owns its set as well, so the set can go only when the map does.
    std::weak_ptr<const TileSet> set = cache_.tileset("two");
    std::weak_ptr<const TileMap> map = cache_.tile_map("room");
    cache_.clear();
    EXPECT_TRUE(map.expired());
    EXPECT_TRUE(set.expired());
    log_.clear();
    EXPECT_EQ(cache_.tile_map("room")->width(), 2);
    EXPECT_EQ(logged(), (lines{{2, "Loading tile map room..."}, {2, "Loading tileset two..."}}));
}

TEST_F(TileCache, Map000102TakesEmptyCellsFromMap000101) {
    tile_map_file source = map_over("two", 2);
    // Width and number of cells shrink together, so that the file stays consistent.
    source.width = 1;
    source.cells.resize(1);
    source.cells[0].map_code = 42;
    put("maps/map000101.corvel_map", write_tile_map_file(source));
    // Cell 0 has no layers here and is replaced as a whole: layer word 0 becomes 2 and map code 7
    // becomes 42. Cell 1 holds word 2, so it is not empty either.
    put("maps/map000102.corvel_map", write_tile_map_file(map_over("two", 0)));
    // The same content under another name keeps map code 7: the filling depends on the map's name.
    put("maps/other.corvel_map", write_tile_map_file(map_over("two", 0)));
    const auto patched = cache_.tile_map("map000102");
    EXPECT_EQ(patched->get_map_code(0, 0), 42u);
    EXPECT_EQ(patched->cells()[0].layers[0], 2);
    EXPECT_EQ(patched->get_map_code(1, 0), 8u);  // map000101 has no cell 1
    EXPECT_EQ(cache_.tile_map("other")->get_map_code(0, 0), 7u);
}

// The game's cache reads the game's archive and is emptied when the SDL instance ends.
TEST(GameTileCache, ReadsTheCompoundArchiveAndEmptiesAtSdlShutDown) {
    temp_dir dir;
    spill(dir / "tilesets" / "game_cache_test.corvel_tileset", write_tileset_file(two_tiles()));
    spill(dir / "maps" / "game_cache_test.corvel_map",
          write_tile_map_file(map_over("game_cache_test", 1)));
    // The directory has to be known before the first load, since a miss would be cached as an
    // empty object.
    fs::global_compound_archive().add_dir_archive(dir.str());
    std::weak_ptr<const TileMap> map;
    std::weak_ptr<const TileSet> set;
    {
        sdl_instance sdl;
        // The returned owners are dropped at once, so from here on only the game's cache keeps the
        // two objects alive. If they have expired after the block, the cache has let go of them.
        map = load_tile_map("game_cache_test");
        set = load_tileset("game_cache_test");
        EXPECT_EQ(map.lock()->tile_set(), set.lock());
        EXPECT_EQ(set.lock()->image_count(), 2);
    }
    EXPECT_TRUE(map.expired());
    EXPECT_TRUE(set.expired());
}

}  // namespace
}  // namespace tarvine::corvel
