/*
 * Draws a white bar through a draw context and reads single pixels back, to check the tint below a
 * water line and the repeats at the edges of a wrapping level. Water and wrapping come from the
 * level that the program's game is in, so a cell level is entered before each drawing. The canvas
 * must exist by then too, as the draw is handed no target. Positions are in 1/256 of a pixel,
 * while the pixels read are whole.
 */
#include "game/world/draw_context.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "game/gfx/appearance.hpp"
#include "game/gfx/tests/canvas_picture.hpp"
#include "game/gfx/tile_files.hpp"
#include "game/world/tests/cell_level.hpp"
#include "tarvine/fs/compound_archive.hpp"
#include "tarvine/testing/temp_dir.hpp"

namespace tarvine::corvel {
namespace {

constexpr std::uint32_t white = 0xffffff;

// A white 8 × 32 sprite, in a tile set of the test's own.
appearance white_bar() {
    // The statics let the tile set be written and mounted once per process, however many bars are
    // drawn. The directory is static as well, since the appearance is made after the lambda has
    // returned.
    static const bool written = [] {
        static const tarvine::testing::temp_dir data;
        tileset_file f;
        f.tile_width = 8;
        f.tile_height = 32;
        f.pixels.assign(8 * 32, white);
        f.tiles = {{0, {1}, 0}};
        tarvine::testing::spill(data / "tilesets/white_bar.corvel_tileset", write_tileset_file(f));
        fs::global_compound_archive().add_dir_archive(data.str());
        return true;
    }();
    (void)written;
    return appearance("white_bar", 0, 0);
}

std::uint32_t colour_at(const tarvine::testing::canvas_target& target, std::int32_t x,
                        std::int32_t y) {
    // The mask drops the top byte, so only the colour is compared with `white`.
    return target.bitmap().pixel({x, y}) & 0xffffff;
}

// Water from pixel 32 down in column 0; none in column 1.
TEST(DrawContext, APartUnderWaterIsTintedFromTheWaterLineDown) {
    testing::enter_cell_level({"..", "~.", "~."});
    EXPECT_EQ(water_surface(10 * 256, 16 * 256, 48 * 256), 32 * 256);
    EXPECT_EQ(water_surface(10 * 256, 40 * 256, 48 * 256), 40 * 256);  // all of it under water
    EXPECT_EQ(water_surface(40 * 256, 16 * 256, 48 * 256), 48 * 256);  // no water in the column

    tarvine::testing::canvas_target target;
    const draw_context context{0, 0, 0, 0};
    // Both bars cover rows 16 to 47. The first, 10 to 17 across, crosses the water line at 32; the
    // second, 40 to 47 across, stands in the dry column.
    context.draw(white_bar(), 10 * 256, 16 * 256, 0, 0, 255);
    context.draw(white_bar(), 40 * 256, 16 * 256, 0, 0, 255);
    EXPECT_EQ(colour_at(target, 12, 31), white);
    const std::uint32_t under = colour_at(target, 12, 32);
    EXPECT_NE(under, white);
    EXPECT_NE(under, 0u);
    EXPECT_EQ(colour_at(target, 12, 47), under);
    EXPECT_EQ(colour_at(target, 42, 47), white);
    the_game().end_game();
}

TEST(DrawContext, AWrappingLevelShowsASpriteAgainAMapAway) {
    struct wrap_case {
        const char* lines;
        bool again_at_left;  // the sprite near the right edge shows at the left edge too
        bool again_at_top;
    };
    const wrap_case cases[] = {
        {"", false, false},
        {"    wrap_h\n", true, false},
        {"    wrap_v\n", false, true},
        {"    wrap_h\n    wrap_v\n", true, true},
    };
    for (const wrap_case& c : cases) {
        SCOPED_TRACE(c.lines);
        testing::enter_cell_level({"....", "....", "...."}, c.lines);
        tarvine::testing::canvas_target target;
        // Right and bottom edges at 128 and 96: the sprite at (124, 80) reaches past both.
        const draw_context context{0, 0, 0, 0};
        // The bar covers 124 to 131 across and 80 to 111 down. Shifted back by the map's 128 × 96
        // pixels it covers -4 to 3 and -16 to 15, so pixels 1 and 5 show the repeats, and the
        // corner (1, 5) needs both wraps.
        context.draw(white_bar(), 124 * 256, 80 * 256, 0, 0, 255);
        EXPECT_EQ(colour_at(target, 125, 90), white);
        EXPECT_EQ(colour_at(target, 1, 90) == white, c.again_at_left);
        EXPECT_EQ(colour_at(target, 125, 5) == white, c.again_at_top);
        EXPECT_EQ(colour_at(target, 1, 5) == white, c.again_at_left && c.again_at_top);
    }
    the_game().end_game();
}

}  // namespace
}  // namespace tarvine::corvel
