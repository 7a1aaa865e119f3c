/*
 * Draws tiles and maps on a canvas and compares the result pixel by pixel with a picture painted
 * by simple loops, then checks tile sets as data: atlas, slots, frames and opacity. The test data
 * form a chain: a layer word names a tile by number + 1, a tile's frame word names an image from 1
 * upwards plus mirror and turn bits, and a pixel's colour tells its image and position. A wrong
 * tile, frame or orientation therefore shows up as a wrong colour.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "game/gfx/tests/canvas_picture.hpp"
#include "game/gfx/tile_draw_flags.hpp"
#include "game/gfx/tile_files.hpp"
#include "game/gfx/tile_map.hpp"
#include "game/gfx/tile_set.hpp"
#include "tarvine/core/error.hpp"
#include "tarvine/glimmora/bitmap.hpp"
#include "tarvine/testing/log_capture.hpp"

namespace tarvine::corvel {
namespace {

using glimmora::point;
using testing::canvas_target;
using testing::first_difference;
using testing::picture;
using testing::placed;

// The top byte is transparency, not opacity: 0xff shows nothing and 0 is opaque.
constexpr std::uint32_t transparent = 0xff000000;

// Six 2 by 2 images of opaque pixels that tell image and position, but for two holes.
std::uint32_t tile_draw_image_pixel(int image, std::int32_t u, std::int32_t v) {
    // A hole in one corner lets the layers below show through, and it gives away a wrong mirror
    // even in a silhouette, where the colours are lost.
    if ((image == 3 && u == 1 && v == 0) || (image == 5 && u == 0 && v == 1))
        return transparent;
    // Red tells the image, green the column and blue the row: image 3 at (0, 1) is 0x7040c0.
    return std::uint32_t(0x10 + 0x20 * image) << 16 | std::uint32_t(0x40 + 0x80 * u) << 8 |
           std::uint32_t(0x40 + 0x80 * v);
}

// Tiles 0-5 show images 1-6 plain, mirrored and rotated; tile 6 animates between nothing and a
// mirrored image 3; tile 7 has no frames.
const std::vector<std::vector<std::uint16_t>> tile_frames = {
    {0x0001}, {0x2002}, {0x4003}, {0x8004}, {0xa005}, {0xe006}, {0x0000, 0x6003}, {},
};

tileset_file six_images() {
    tileset_file f;
    f.tile_width = 2;
    f.tile_height = 2;
    // Pixels are stored image by image and row by row, so v has to be the outer of the two inner
    // loops.
    for (int image = 1; image <= 6; ++image)
        for (std::int32_t v = 0; v < 2; ++v)
            for (std::int32_t u = 0; u < 2; ++u)
                f.pixels.push_back(tile_draw_image_pixel(image, u, v));
    // The tile number equals the index into tile_frames, which map_pixels relies on.
    for (std::size_t n = 0; n < tile_frames.size(); ++n)
        f.tiles.push_back({std::uint16_t(n), tile_frames[n], 0});
    return f;
}

std::shared_ptr<const TileSet> six_image_set() {
    return std::make_shared<const TileSet>(six_images(), "six");
}

// 3 by 2 cells, each with two layers behind the entities; layer words are tile number + 1.
const std::array<std::array<std::uint16_t, 4>, 6> map_layers = {{
    {1, 4, 0, 2},
    {2, 3, 5, 6},
    {7, 0, 8, 4},
    {5, 0, 4, 0},
    {3, 6, 1, 2},
    {6, 7, 3, 5},
}};

tile_map_file three_by_two() {
    tile_map_file f;
    f.tile_set = "six";
    f.width = 3;
    f.height = 2;
    // Cells go row by row. The closing 2 is the number of layers behind the entities, where passes
    // 1 and 2 divide.
    for (const auto& layers : map_layers)
        f.cells.push_back({layers, 0, 0, 0, 2});
    return f;
}

// The map's 6 by 4 pixels for one pass, painted by plain loops: each layer's frame word placed
// pixel by pixel over the layers before it.
picture map_pixels(int mode, std::int32_t frame) {
    picture map(6, 4);
    for (std::int32_t cell = 0; cell < 6; ++cell) {
        // Pass 1 takes layers 0 and 1, pass 2 takes layers 2 and 3, and pass 0 takes all four.
        const int first = mode == 2 ? 2 : 0, end = mode == 1 ? 2 : 4;
        for (int layer = first; layer < end; ++layer) {
            const std::uint16_t word = map_layers[cell][layer];
            if (word == 0)
                continue;
            const std::vector<std::uint16_t>& frames = tile_frames[word - 1];
            if (frames.empty())
                continue;
            // The frame counter wraps at the tile's own number of frames: at frame 5 tile 6 shows
            // 0x6003, its entry 1, while a tile with one frame stays at entry 0.
            const std::uint16_t frame_word = frames[std::size_t(frame) % frames.size()];
            // The low 13 bits are the image, the top three its mirrors and turn: 0x6003 is image 3
            // with both mirrors. Image 0 is a frame that shows nothing.
            const int image = frame_word & 0x1fff;
            if (image == 0)
                continue;
            const draw_flags flags = blit_flags(combine_tile_flags(0, frame_word));
            for (std::int32_t v = 0; v < 2; ++v)
                for (std::int32_t u = 0; u < 2; ++u) {
                    const std::uint32_t p = tile_draw_image_pixel(image, u, v);
                    // The loops walk over the image itself and ask where each pixel lands, so
                    // mirrors and turns change the target and not the colour that is read.
                    const point at = placed(u, v, 2, 2, flags);
                    // A transparent pixel is skipped, not written, so that what an earlier layer
                    // painted there stays.
                    if (p != transparent)
                        map.set(cell % 3 * 2 + at.x, cell / 3 * 2 + at.y, p);
                }
        }
    }
    return map;
}

TEST(TileMapDraw, MapRepeatsOverTheCanvasInEachPass) {
    const auto set = six_image_set();
    const TileMap map(three_by_two(), set, "cave", "cave.corvel_map");
    canvas_target target;
    // A view of -1 starts the canvas in the middle of a tile. The width of 640 is no multiple of
    // the map's 6 pixels either, so the last copy is cut off at the right after 4.
    for (const int mode : {0, 1, 2})
        for (const std::int32_t view : {0, -1}) {
            SCOPED_TRACE("mode " + std::to_string(mode) + " at " + std::to_string(view));
            target.use(640, 480);
            map.draw(view, view, 5, mode);
            const picture cells = map_pixels(mode, 5);
            picture expected(640, 480);
            // Adding 6 and 4 keeps the remainders from going negative: with view -1, canvas column
            // 0 shows map column (0 - 1 + 6) % 6 = 5.
            for (std::int32_t y = 0; y < 480; ++y)
                for (std::int32_t x = 0; x < 640; ++x)
                    expected.set(x, y, cells.get((x + view + 6) % 6, (y + view + 4) % 4));
            EXPECT_EQ(first_difference(target.bitmap(), expected), "");
        }
}

TEST(TileMapDraw, SilhouettesAndGlobalFlags) {
    const auto set = six_image_set();
    // Differs from both silhouette colours, so the hole can be told from a painted pixel.
    constexpr std::uint32_t background = 0x00203040;
    const struct {
        std::int32_t flags;
        std::int32_t global;
        std::uint32_t colour;
    } cases[] = {
        {4, 0, 0x00ffffff},    {5, 0, 0x00000000}, {0, 4, 0x00ffffff},
        {0x40, 4, 0x00ffffff}, {1, 4, 0x00000000},  // the global mode is OR-ed in: 1 | 4 is the
                                                    // black silhouette
    };
    canvas_target target;
    for (const auto& c : cases) {
        SCOPED_TRACE("flags " + std::to_string(c.flags) + ", global " + std::to_string(c.global));
        target.use(640, 480);
        display::fill_rect(0, 0, 640, 480, background);
        std::int32_t saved = 0;
        // Popped right after the draw, since the flags are process-wide and would otherwise colour
        // the cases and tests that follow.
        push_global_draw_flags(saved, c.global);
        set->find_tile(2)->draw(10, 20, 0, c.flags);  // image 3, with a hole
        pop_global_draw_flags(saved);
        picture expected(640, 480, background);
        expected.fill(10, 20, 12, 22, c.colour);
        // Image 3 has its hole at (1, 0). The tile's word 0x4003 mirrors it vertically to (1, 1),
        // which is canvas (11, 21); flag 0x40 moves it on to (10, 21).
        expected.set(10 + ((c.flags & 0x40) ? 0 : 1), 21, background);  // the hole, mirrored up
        EXPECT_EQ(first_difference(target.bitmap(), expected), "");
    }
}

TEST(TileMapDraw, EmptySetsAndMapsDrawAndMeasureNothing) {
    const auto empty_set = std::make_shared<const TileSet>("none");
    tile_map_file blank = three_by_two();
    // Over an empty set only zero words are possible, since a map refuses words that name no tile.
    for (map_cell& c : blank.cells)
        c.layers = {};
    const TileMap maps[] = {TileMap("missing"), TileMap(blank, empty_set, "blank", "blank")};
    canvas_target target;
    for (const TileMap& map : maps) {
        // Mode 12 is pass 0 with the draw flags 0x30 added.
        for (const int mode : {0, 1, 2, 12})
            map.draw(-3, 7, 0, mode);
        // The blank map still has 3 by 2 cells; it measures 0 because the tiles of its empty set
        // have no size.
        EXPECT_EQ(map.pixel_width(), 0);
        EXPECT_EQ(map.pixel_height(), 0);
        EXPECT_EQ(map.get_collision(0, 0) | map.get_map_code(0, 0) | map.get_cell_flags(0, 0), 0u);
    }
    empty_set->draw_image(0, 0, 1, 0);
    EXPECT_EQ(empty_set->pixel_opacity(1, 0, 0), 0u);
    EXPECT_EQ(first_difference(target.bitmap(), picture(640, 480)), "");
}

TEST(TileMapDraw, PartsOfTilesAndImagesOutsideTheSet) {
    const auto set = six_image_set();
    canvas_target target;
    // The last four numbers are the corner and the size of the part within the tile. The corner is
    // what lands at (20, 30), so column 1 of the image appears at x 20 and not at 21.
    set->find_tile(0)->draw_part(20, 30, 0, 0, 1, 0, 1, 2);  // the right column of image 1
    set->draw_image(40, 40, 0, 0);                           // no image 0 ...
    set->draw_image(40, 40, 7, 0);                           // ... nor 7
    set->draw_image(50, 50, -1, 0);
    set->find_tile(7)->draw(60, 60, 3, 0);  // no frames
    picture expected(640, 480);
    expected.set(20, 30, tile_draw_image_pixel(1, 1, 0));
    expected.set(20, 31, tile_draw_image_pixel(1, 1, 1));
    EXPECT_EQ(first_difference(target.bitmap(), expected), "");
}

TEST(TileMapDraw, WholeImagesExchangeTheirSidesButWholeTilesKeepThem) {
    tileset_file f;
    f.tile_width = 2;
    f.tile_height = 1;
    f.pixels = {0x00ff0000, 0x000000ff};
    f.tiles = {{0, {0x8001}, 0}};
    const auto set = std::make_shared<const TileSet>(f, "wide");
    canvas_target target;
    set->draw_image(10, 10, 1, 0x100);      // turned: red above blue, 1 by 2
    // Word 0x8001 folds to the flags 0x140. Mirrored, the image reads blue, red; turned, blue is
    // on top and red falls to row 11, outside the tile's single row. Column 21 stays empty, as the
    // turned image is one pixel wide.
    set->find_tile(0)->draw(20, 10, 0, 0);  // mirrored and turned, cut to 2 by 1
    picture expected(640, 480);
    expected.set(10, 10, 0x00ff0000);
    expected.set(10, 11, 0x000000ff);
    expected.set(20, 10, 0x000000ff);
    EXPECT_EQ(first_difference(target.bitmap(), expected), "");
}

TEST(TileMapDraw, CellQueriesAnswerZeroOutsideTheMap) {
    tile_map_file f = three_by_two();
    // Counted row by row, cell 2 is column 2 of row 0, the last one before the right edge.
    f.cells[2].collision = 0x11;
    f.cells[2].map_code = 20;
    f.cells[2].cell_flags = 0x19;
    const TileMap map(f, six_image_set(), "cave", "cave");
    EXPECT_EQ(map.get_collision(2, 0), 0x11u);
    EXPECT_EQ(map.get_map_code(2, 0), 20u);
    EXPECT_EQ(map.get_cell_flags(2, 0), 0x19u);
    EXPECT_EQ(map.pixel_width(), 6);
    EXPECT_EQ(map.pixel_height(), 4);
    for (const point p : {point{3, 0}, point{-1, 0}, point{0, 2}, point{0, -1}})
        EXPECT_EQ(
            map.get_collision(p.x, p.y) | map.get_map_code(p.x, p.y) | map.get_cell_flags(p.x, p.y),
            0u)
            << p.x << ", " << p.y;
}

TEST(TileMapDraw, MapsRefuseWordsPastTheirSetAndPixelSizesPast24Bits) {
    const auto set = six_image_set();
    tile_map_file past = three_by_two();
    // Word 9 means tile 8, while the set ends at tile 7.
    past.cells[4].layers[3] = 9;
    tile_map_file hole = three_by_two();
    hole.cells[0].layers[1] = 0xffff;
    tile_map_file wide = three_by_two();
    wide.width = 1 << 22;  // 2^23 pixels: 2^31 in 24.8
    // A height of 0 needs no cells, so the width can be tried without allocating millions of them
    // and with the cell count still matching the size.
    wide.height = 0;
    wide.cells.clear();
    for (const tile_map_file* f : {&past, &hole, &wide})
        EXPECT_THROW(TileMap(*f, set, "bad", "bad"), tarvine::parse_error);
    // One cell fewer is 2^23 - 2 pixels, or 2^31 - 512 in 24.8, which still fits a signed 32-bit
    // number.
    wide.width = (1 << 22) - 1;
    EXPECT_EQ(TileMap(wide, set, "wide", "wide").pixel_width(), (1 << 23) - 2);
}

TEST(TileMapDraw, EmptyCellsAreFilledFromAnotherMapByIndex) {
    const auto set = six_image_set();
    tile_map_file source = three_by_two();
    // With 2 columns here and 3 in the map to be filled, an index means different places: index 2
    // is (0, 1) here but (2, 0) there.
    source.width = 2;
    source.height = 2;
    source.cells.resize(4);
    source.cells[0].map_code = 99;
    const TileMap from(source, set, "map000101", "from");
    tile_map_file patched = three_by_two();
    // The first layer alone decides whether a cell is empty. This one still has the words 4 and 2
    // in other layers, yet it is replaced as a whole and takes map code 99.
    patched.cells[0].layers[0] = 0;
    patched.cells[5].layers = {0, 1, 0, 0};  // past the other map's cells: kept
    const TileMap map(patched, set, "map000102", "to", &from);
    EXPECT_EQ(map.cells()[0], source.cells[0]);
    EXPECT_EQ(map.cells()[1], patched.cells[1]);
    EXPECT_EQ(map.cells()[5], patched.cells[5]);
}

TEST(TileSets, AtlasPacksImagesRowByRow) {
    // There are as many columns as the whole part of the count's square root, and as many rows as
    // that needs. 5 images of 3 by 2 pixels give 2 columns and 3 rows, with the last image alone
    // at (0, 4); 16 fill 4 by 4, and the 17th opens a fifth row.
    const struct {
        int images;
        point atlas;
        atlas_rect last;
    } cases[] = {
        {1, {3, 2}, {0, 0, 3, 2}},
        {5, {6, 6}, {0, 4, 3, 6}},
        {16, {12, 8}, {9, 6, 12, 8}},
        {17, {12, 10}, {0, 8, 3, 10}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.images) + " images");
        tileset_file f;
        f.tile_width = 3;
        f.tile_height = 2;
        // An image has 3 * 2 = 6 pixels; red counts the images and blue the position within one.
        for (int i = 0; i < c.images * 6; ++i)
            f.pixels.push_back(0x00010000u * std::uint32_t(i / 6) + std::uint32_t(i % 6));
        const TileSet set(f, "atlas");
        EXPECT_EQ(set.atlas().size(), c.atlas);
        ASSERT_EQ(set.image_count(), c.images);
        EXPECT_EQ(set.images().back(), c.last);
        for (int i = 0; i < c.images; ++i) {
            const atlas_rect& r = set.images()[std::size_t(i)];
            EXPECT_EQ(r.x1 - r.x0, 3);
            EXPECT_EQ(r.y1 - r.y0, 2);
            // The lower right pixel is position 1 * 3 + 2 = 5. Finding it there shows that the
            // rows of neighbouring images did not get mixed in the atlas.
            EXPECT_EQ(set.atlas().pixel({r.x0 + 2, r.y0 + 1}), 0x00010000u * std::uint32_t(i) + 5);
        }
    }
}

TEST(TileSets, Version0PixelsAreConvertedIntoTheAtlas) {
    tileset_file f;
    f.version = 0;
    f.tile_width = 1;
    f.tile_height = 1;
    // Version 0 keeps the colour in the upper bytes and the opacity in the lowest. The atlas wants
    // transparency on top, so 0x80 becomes 0xff - 0x80 = 0x7f.
    f.pixels = {0x11223380};
    EXPECT_EQ(TileSet(f, "old").atlas().pixel({0, 0}), 0x7f112233u);
}

TEST(TileSets, SparseTileNumbersLeaveEmptySlots) {
    tileset_file f = six_images();
    // The highest number decides here: tile 7 makes 8 slots for two tiles, and the gaps answer
    // null.
    f.tiles = {{3, {1}, 0}, {7, {2}, 5}};
    const auto set = std::make_shared<const TileSet>(f, "sparse");
    ASSERT_EQ(set->tile_slots(), 8);
    for (std::int32_t n = 0; n < 8; ++n)
        EXPECT_EQ(set->find_tile(n) != nullptr, n == 3 || n == 7) << n;
    EXPECT_EQ(set->find_tile(7)->attribute(), 5);

    f.tiles = {{0, {1}, 0}, {0, {2}, 0}};  // the later one wins; the slots stay at the count
    const TileSet twice(f, "twice");
    EXPECT_EQ(twice.tile_slots(), 2);
    EXPECT_EQ(twice.find_tile(0)->frames(), std::vector<std::uint16_t>{2});
}

TEST(TileSets, GetTileRaisesAndLogsEachNumberOnce) {
    tileset_file f = six_images();
    // Tile 3 alone makes slots 0 to 3. So 2 is an empty slot while 4, 9 and -1 lie outside, and
    // the two cases are logged with different words.
    f.tiles = {{3, {1}, 0}};
    auto set = std::make_shared<const TileSet>(f, "sparse");
    log_capture log;
    // A repeated request has to throw again, but only the first round may log.
    for (int round = 0; round < 3; ++round)
        for (const std::int32_t n : {2, 4, -1, 9})
            EXPECT_THROW(set->get_tile(n), std::out_of_range);
    EXPECT_EQ(log.texts(), (std::vector<std::string>{
                               "Attempted to access missing tile: sparse:2",
                               "Attempted to access out-of-bounds tile: sparse:4",
                               "Attempted to access out-of-bounds tile: sparse:-1",
                               "Attempted to access out-of-bounds tile: sparse:9",
                           }));
    for (const auto& line : log.lines())
        EXPECT_EQ(line.level, 4);

    // A tile keeps its set alive.
    const std::shared_ptr<const Tile> tile = set->get_tile(3);
    const std::weak_ptr<const TileSet> alive = set;
    // Gives up the test's own share, so that only the tile can still be holding the set.
    set.reset();
    EXPECT_FALSE(alive.expired());
    EXPECT_EQ(tile->tile_set().name(), "sparse");
}

TEST(TileSets, FramesAndPixelOpacity) {
    const auto set = six_image_set();
    const Tile& animated = *set->find_tile(6);  // {nothing, image 3 mirrored both ways}
    EXPECT_EQ(animated.frame_count(), 2);
    EXPECT_EQ(animated.frame_word(5), 0x6003);
    EXPECT_EQ(animated.frame_word(4), 0);
    EXPECT_EQ(animated.frame_word(-1), 0x6003);  // taken unsigned: 2^32 - 1 is odd
    EXPECT_EQ(set->find_tile(7)->frame_word(3), 0);

    // The low byte is the opacity, and the bits above it are set when there is a pixel: 0xffffff00
    // is a transparent pixel, while plain 0 means that there was none to look at.
    const struct {
        int tile;
        std::int32_t x, y, frame;
        std::uint32_t expected;
    } cases[] = {
        {2, 0, 0, 0, 0xffffffff},  // opaque
        {2, 1, 0, 0, 0xffffff00},  // the hole: the image's own pixel, whatever the mirrors
        {6, 1, 0, 1, 0xffffff00},  {6, 1, 0, 3, 0xffffff00},
        {6, 0, 0, 0, 0},                             // a frame without image
        {6, 1, 0, -1, 0xffffff00}, {7, 0, 0, 0, 0},  // no frames
        {0, 2, 0, 0, 0},                             // outside the tile
        {0, 0, -1, 0, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(set->find_tile(c.tile)->pixel_opacity(c.x, c.y, c.frame), c.expected)
            << "tile " << c.tile << " at " << c.x << ", " << c.y << " frame " << c.frame;
    // Asked directly, the set takes an image number first. Its images run from 1 to 6, so 0 and 7
    // have no pixels.
    EXPECT_EQ(set->pixel_opacity(0, 0, 0), 0u);
    EXPECT_EQ(set->pixel_opacity(7, 0, 0), 0u);
    EXPECT_EQ(set->pixel_opacity(6, 1, 1), 0xffffffffu);
}

}  // namespace
}  // namespace tarvine::corvel
