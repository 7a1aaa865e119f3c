/*
 * Checks the tile-set and tile-map readers and writers against each other, against hand-written
 * bytes and against damaged input, then the atlas layout and the version-0 pixel conversion they
 * build on. Small valid files come from two builders, and the failure tests cut them short or
 * spoil one property at a time. Headers that no writer would produce are put together from 32-bit
 * words instead. Reader refusals surface as parse_error with its description, file name and
 * position, writer refusals as std::invalid_argument.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <new>
#include <sstream>
#include <stdexcept>
#include <string>

#include "game/gfx/tile_files.hpp"
#include "tarvine/core/error.hpp"
#include "tarvine/core/error_info.hpp"
#include "tarvine/testing/allocation_tracker.hpp"
// The tracker's operator new and delete, once for the whole test program.
#include "tarvine/testing/allocation_tracker_operators.hpp"
#include "tarvine/util/bin_stream.hpp"

namespace tarvine::corvel {
namespace {

// A set of three 2 by 1 images and tiles 3 (two frames, mirrored and rotated words) and 7.
tileset_file small_set(std::int32_t version) {
    // Six pixels at 2 by 1 make three images. Frame words count images from one in their low bits,
    // so 0x4003 shows the third and 0x0000 is accepted as showing none; the top three bits carry
    // mirror and rotation.
    tileset_file f;
    f.version = version;
    f.tile_width = 2;
    f.tile_height = 1;
    f.pixels = {0x00ff0000, 0x0000ff00, 0x000000ff, 0x80402010, 0xff000000, 0x00123456};
    // Versions below 1 store neither a tile's number nor its attribute, so there the numbers must
    // run 0, 1, 2 and the attributes stay 0, or the round trip would lose them.
    if (version >= 1)
        f.tiles = {{3, {0x0001, 0xa002}, 9}, {7, {0x4003}, 0}};
    else
        f.tiles = {{0, {0x0001, 0xa002}, 0}, {1, {}, 0}, {2, {0x6003, 0x0000}, 0}};
    return f;
}

// A 3 by 2 map whose six cells differ from each other, so that swapped fields or cells show up in
// a comparison. back_layers runs 0 to 4 and then 0 again, covering its whole valid range.
tile_map_file small_map() {
    tile_map_file f;
    f.version = 3;
    f.tile_set = "cave";
    f.width = 3;
    f.height = 2;
    for (int i = 0; i < 6; ++i)
        f.cells.push_back({{std::uint16_t(i), 0x8001, 0, std::uint16_t(0x2000 + i)},
                           std::uint8_t(16 + i),
                           std::uint8_t(1 << i),
                           std::uint8_t(i),
                           std::uint8_t(i % 5)});
    return f;
}

// Little-endian 32-bit words, for hand-made headers.
std::string words(std::initializer_list<std::int32_t> values) {
    std::ostringstream out;
    for (const std::int32_t v : values)
        write_i32(out, v);
    return out.str();
}

// Built by count, because a literal of NUL bytes would end at its first one.
std::string zeros(std::size_t n) {
    return std::string(n, '\0');
}

// An error that carries no description yields an empty string, which then fails the comparison
// with the expected fault instead of dereferencing null.
std::string description_of(const tarvine::parse_error& e) {
    const std::string* d = boost::get_error_info<error_description>(e);
    return d ? *d : "";
}

TEST(TileFiles, WriterAndReaderAreExactInverses) {
    // 2 and -1 lie on either side of the two basic layouts: small_set gives 2 the numbered tiles
    // of version 1, and -1 the plain ones of version 0.
    for (const std::int32_t version : {1, 0, 2, -1}) {
        SCOPED_TRACE("version " + std::to_string(version));
        const tileset_file set = small_set(version);
        const std::string bytes = write_tileset_file(set);
        const tileset_file read = read_tileset_file(bytes, "set");
        EXPECT_EQ(read, set);
        // Writing the result again compares bytes as well, which catches a difference that the
        // structs' equality might not see.
        EXPECT_EQ(write_tileset_file(read), bytes);
    }
    const std::string bytes = write_tile_map_file(small_map());
    const tile_map_file read = read_tile_map_file(bytes, "map");
    EXPECT_EQ(read, small_map());
    EXPECT_EQ(write_tile_map_file(read), bytes);
}

TEST(TileFiles, LayoutsAreTheDocumentedBytes) {
    // In version 0 a tile is just its frame count and its frame words: the seven header words end
    // with one tile and one frame, and 0x2001 follows as the bytes 01 20.
    tileset_file v0;
    v0.version = 0;
    v0.tile_width = 1;
    v0.tile_height = 1;
    v0.pixels = {0x11223380};
    v0.tiles = {{0, {0x2001}, 0}};
    EXPECT_EQ(write_tileset_file(v0),
              words({0, 1, 1, 1, 0x11223380, 1, 1}) + std::string("\x01\x20", 2));

    // Version 1 puts a 16-bit number before the frame count and an attribute byte after the
    // frames, so 0x0102 appears as 02 01 and 0xab comes last.
    tileset_file v1 = v0;
    v1.version = 1;
    v1.tiles = {{0x0102, {0x2001}, 0xab}};
    EXPECT_EQ(write_tileset_file(v1), words({1, 1, 1, 1, 0x11223380, 1}) +
                                          std::string("\x02\x01", 2) + words({1}) +
                                          std::string("\x01\x20\xab", 3));

    // The version keeps its default, which the first expected word shows to be 1. A cell takes 12
    // bytes: four 16-bit words, then four single bytes ending with back_layers. The expected
    // string needs its explicit length because it contains NULs.
    tile_map_file map;
    map.tile_set = "ab";
    map.width = 1;
    map.height = 1;
    map.cells = {{{0x0201, 0, 0, 0x0403}, 5, 6, 7, 4}};
    EXPECT_EQ(write_tile_map_file(map),
              words({1, 2}) + "ab" + words({1, 1}) +
                  std::string("\x01\x02\0\0\0\0\x03\x04\x05\x06\x07\x04", 12));
}

TEST(TileFiles, EveryTruncationIsAParseError) {
    const std::string files[] = {write_tileset_file(small_set(1)), write_tileset_file(small_set(0)),
                                 write_tile_map_file(small_map())};
    for (int kind = 0; kind < 3; ++kind) {
        const std::string& whole = files[kind];
        // Stops one short of the full size, since the whole file is valid; length 0 covers the
        // empty file.
        for (std::size_t length = 0; length < whole.size(); ++length) {
            SCOPED_TRACE("file " + std::to_string(kind) + " cut at " + std::to_string(length));
            const std::string cut = whole.substr(0, length);
            try {
                if (kind < 2)
                    read_tileset_file(cut, "cut");
                else
                    read_tile_map_file(cut, "cut");
                // Reached only when the reader returned without throwing, that is, when it
                // accepted a shortened file.
                ADD_FAILURE() << "read";
            } catch (const tarvine::parse_error& e) {
                EXPECT_EQ(*boost::get_error_info<file_name_info>(e), "cut");
                EXPECT_NE(boost::get_error_info<stream_pos_info>(e), nullptr);
            }
        }
    }
}

// Each file claims more than it holds, or holds what the game cannot use; none may allocate
// what its sizes ask before it fails.
TEST(TileFiles, HostileFilesFailBeforeTheyAllocate) {
    // The shared prefixes are valid up to the field under test: version 1 with a single 1 by 1
    // image for tile sets, version 1 with the one-letter name "x" for maps. The fault must
    // therefore come from what a case appends.
    const std::string one_pixel = words({0x00ffffff});
    const std::string tiles_header = words({1, 1, 1, 1}) + one_pixel;
    const std::string map_header = words({1, 1}) + "x";
    // `map` picks the reader, and `fault` is the exact description expected, so a file refused for
    // some other reason fails too. In the atlas case 25 images have the integer root 5, hence 8
    // columns and 4 rows: 8 x 4096 = 32768 pixels wide, although the file itself holds only 409600
    // bytes.
    const struct {
        const char* name;
        bool map;
        std::string bytes;
        std::string fault;
    } cases[] = {
        {"image count -1", false, words({1, 1, 1, -1, 0}), "Invalid image count -1"},
        {"image count 2^31-1", false, words({1, 1, 1, 0x7fffffff, 0}),
         "2147483647 images do not fit the file"},
        {"tile side 0", false, words({1, 0, 1, 1, 0}), "Invalid tile size 0 x 1"},
        {"tile side -1", false, words({1, 1, -1, 1, 0}), "Invalid tile size 1 x -1"},
        {"tile side 5000", false, words({1, 5000, 1, 1, 0}), "Invalid tile size 5000 x 1"},
        {"atlas too wide", false, words({1, 4096, 1, 25}) + zeros(25 * 4096 * 4),
         "Atlas of 32768 x 4 pixels is too large"},
        {"tile count -1", false, tiles_header + words({-1}), "Invalid tile count -1"},
        {"tile count 2^31-1", false, tiles_header + words({0x7fffffff, 0}),
         "2147483647 tiles do not fit the file"},
        {"version-0 tile count past the file", false,
         words({0, 1, 1, 1}) + one_pixel + words({3, 0, 0}), "3 tiles do not fit the file"},
        {"frame count -1", false, tiles_header + words({1}) + zeros(2) + words({-1}) + zeros(1),
         "Invalid frame count -1"},
        {"frame count 2^31-1", false,
         tiles_header + words({1}) + zeros(2) + words({0x7fffffff}) + zeros(1),
         "2147483647 frames do not fit the file"},
        {"image 9 of 8", false,
         words({1, 1, 1, 8}) + zeros(32) + words({1}) + zeros(2) + words({1}) +
             std::string("\x09\0\0", 3),
         "Frame shows image 9 of 8"},
        {"name length -1", true, words({1, -1}), "Invalid tile-set name length -1"},
        {"name length 2^31-1", true, words({1, 0x7fffffff, 0}),
         "Invalid tile-set name length 2147483647"},
        {"width -1", true, map_header + words({-1, 1}), "Invalid map size -1 x 1"},
        {"height -2^31", true, map_header + words({1, -0x7fffffff - 1}),
         "Invalid map size 1 x -2147483648"},
        {"height huge", true, map_header + words({1, 0x7fffffff}),
         "2147483647 cells do not fit the file"},
        {"cells past 32 bits", true, map_header + words({0x10000, 0x10000}),
         "4294967296 cells do not fit the file"},
        {"back_layers 5", true, map_header + words({1, 1}) + zeros(11) + "\x05",
         "Cell draws 5 of its 4 layers behind the entities"},
    };
    // Room for a copy of the largest file, far below what any of them claims.
    constexpr std::size_t bound = std::size_t{1} << 20;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Stays as it is when the reader accepts the file, which then shows up as a mismatch with
        // the expected fault.
        std::string fault = "(read)";
        {
            // Lives in its own block so that it ends before the expectations below, whose messages
            // may allocate as well.
            const testing::allocations::tracked_scope tracked(bound);
            try {
                if (c.map)
                    read_tile_map_file(c.bytes, "hostile");
                else
                    read_tileset_file(c.bytes, "hostile");
            } catch (const tarvine::parse_error& e) {
                fault = description_of(e);
            } catch (const std::bad_alloc&) {
                // Kept apart from a parse error: the reader asked for too much memory before it
                // noticed the bad size.
                fault = "(allocation refused)";
            }
        }
        EXPECT_EQ(fault, c.fault);
        EXPECT_LE(testing::allocations::largest_request, bound);
    }
}

TEST(TileFiles, WritersRefuseWhatTheReadersRefuse) {
    tileset_file no_side = small_set(1);
    no_side.tile_width = 0;
    // Five pixels are left, which is no whole number of 2-pixel images.
    tileset_file torn_image = small_set(1);
    torn_image.pixels.pop_back();
    // Image 4 of 3, one past the last valid word.
    tileset_file past_images = small_set(1);
    past_images.tiles[1].frames = {0x0004};
    // The same 25 images of 4096 by 1 as in the reader's case. Clearing the tiles leaves the atlas
    // size as the only possible objection.
    tileset_file huge_atlas = small_set(1);
    huge_atlas.tile_width = 4096;
    huge_atlas.tile_height = 1;
    huge_atlas.pixels.assign(25 * 4096, 0);
    huge_atlas.tiles.clear();
    // Version 0 has no place for a number or an attribute, so writing a tile 1 numbered 5, or a
    // nonzero attribute, would silently drop it.
    tileset_file v0_numbered = small_set(0);
    v0_numbered.tiles[1].number = 5;
    tileset_file v0_attribute = small_set(0);
    v0_attribute.tiles[0].attribute = 1;
    for (const tileset_file* f :
         {&no_side, &torn_image, &past_images, &huge_atlas, &v0_numbered, &v0_attribute})
        EXPECT_THROW(write_tileset_file(*f), std::invalid_argument);

    // The product of -3 and -2 is 6, exactly the number of cells, so comparing the count alone
    // would let this map through; the signs have to be checked.
    tile_map_file negative = small_map();
    negative.width = -3;
    negative.height = -2;
    tile_map_file short_cells = small_map();
    short_cells.cells.pop_back();
    tile_map_file deep = small_map();
    deep.cells[2].back_layers = 5;
    for (const tile_map_file* f : {&negative, &short_cells, &deep})
        EXPECT_THROW(write_tile_map_file(*f), std::invalid_argument);
}

// Columns are the integer root rounded up to a power of two, and rows are the images divided by
// that, rounded up. For 5 images the root is 2, giving 2 columns and 3 rows; for 9 it is 3, giving
// 4 columns and 3 rows. No images still give one column, with no rows. The largest count has the
// root 46340, hence 65536 columns.
TEST(TileFiles, AtlasColumnsArePowersOfTwoAtLeastTheIntegerRoot) {
    const struct {
        std::int64_t images;
        atlas_layout layout;
    } cases[] = {{0, {1, 0}},  {1, {1, 1}},  {3, {1, 3}},
                 {4, {2, 2}},  {5, {2, 3}},  {9, {4, 3}},
                 {16, {4, 4}}, {17, {4, 5}}, {0x7fffffff, {65536, 32768}}};
    for (const auto& c : cases)
        EXPECT_EQ(layout_atlas(c.images), c.layout) << c.images;
}

TEST(TileFiles, Version0PixelsTakeTheirAlphaAsTransparency) {
    // The colour moves down from the top 24 bits, and the low byte is subtracted from 255 to
    // become the alpha: 0x80 gives 0x7f.
    EXPECT_EQ(pixel_from_version0(0x11223380), 0x7f112233u);
    EXPECT_EQ(pixel_from_version0(0xffffffff), 0x00ffffffu);
    EXPECT_EQ(pixel_from_version0(0x00000000), 0xff000000u);
}

}  // namespace
}  // namespace tarvine::corvel
