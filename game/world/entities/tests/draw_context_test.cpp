/*
 * Draws sprites and filled rectangles through a draw_context onto a test canvas, then reads single
 * pixels back to check where the water tint begins and where wrapped copies appear. Level
 * positions are in 256ths of a pixel, a map cell is 32 pixels a side, and canvas positions are
 * whole pixels. A draw call names neither the level nor the canvas, so each drawing test enters
 * its level and creates its canvas before it draws. Every test calls end_game() last.
 */
#include "game/world/entities/draw_context.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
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
    // The static runs the lambda on the first call only, so the tile set is written and mounted
    // once. The temporary directory is static as well: the global archive still refers to it after
    // the lambda has returned.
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
    // Drops the top 8 bits, so that comparisons see the 24 colour bits alone. A pixel nothing was
    // drawn on is expected to read 0.
    return target.bitmap().pixel({x, y}) & 0xffffff;
}

// Water from pixel 32 down in column 0; none in column 1.
TEST(DrawContext, APartUnderWaterIsTintedFromTheWaterLineDown) {
    testing::enter_cell_level({"..", "~.", "~."});
    // The result is the topmost wet position between the last two arguments: the span runs from
    // pixel 16 to 48 and the water of row 1 begins at 32. A span that starts in water gives its
    // own start, and a dry one gives its end.
    EXPECT_EQ(water_surface(10 * 256, 16 * 256, 48 * 256), 32 * 256);
    EXPECT_EQ(water_surface(10 * 256, 40 * 256, 48 * 256), 40 * 256);  // all of it under water
    EXPECT_EQ(water_surface(40 * 256, 16 * 256, 48 * 256), 48 * 256);  // no water in the column

    tarvine::testing::canvas_target target;
    const draw_context context{0, 0, 0, 0};
    context.draw(white_bar(), 10 * 256, 16 * 256, 0, 0, 255);
    context.draw(white_bar(), 40 * 256, 16 * 256, 0, 0, 255);
    EXPECT_EQ(colour_at(target, 12, 31), white);
    // The bar covers rows 16 to 47, so row 31 is the last dry one and row 32 the first tinted. The
    // exact tint is left open here: it must differ from white and from an unpainted pixel, and be
    // the same in the last row.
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
        // The bar spans x 124 to 131 and y 80 to 111. Copies one map away start at x = -4 and y =
        // -16, so they cover column 1 and row 5 of the canvas.
        context.draw(white_bar(), 124 * 256, 80 * 256, 0, 0, 255);
        EXPECT_EQ(colour_at(target, 125, 90), white);
        EXPECT_EQ(colour_at(target, 1, 90) == white, c.again_at_left);
        EXPECT_EQ(colour_at(target, 125, 5) == white, c.again_at_top);
        // The copy in the corner is shifted both ways, so it needs both wraps.
        EXPECT_EQ(colour_at(target, 1, 5) == white, c.again_at_left && c.again_at_top);
    }
    the_game().end_game();
}

// Water in cell (2, 1) and in every cell from row 3 down, of a map 4 cells wide and 6 high.
const std::vector<std::string> pool = {"....", "..~.", "....", "~~~~", "~~~~", "~~~~"};
constexpr std::int32_t cell = 32 * 256;

TEST(DrawContext, WaterSurfaceAtTheEdgesOfTheMapAndOverland) {
    testing::enter_cell_level(pool);
    struct row {
        const char* what;
        std::int32_t x, y0, y1, surface;
    };
    // The topmost water counts, so the first case gives row 1 although row 2 is dry again. The
    // span's end is exclusive: water beginning at 3 * cell is not in a span that ends there. For x
    // = -1 the column has to round down, since -1 / cell truncates to 0 and would find the water
    // of column 0.
    const row rows[] = {
        {"a high cell", 2 * cell + 1, 0, 6 * cell, cell},
        {"ending on the surface", 0, 2 * cell, 3 * cell, 3 * cell},
        {"below the map", 0, 7 * cell, 9 * cell, 9 * cell},
        {"left of the map", -1, 4 * cell, 5 * cell, 5 * cell},
        {"above the map", 0, -3 * cell, -cell, -cell},
        {"an empty span", 0, 4 * cell, 4 * cell, 4 * cell},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        EXPECT_EQ(water_surface(r.x, r.y0, r.y1), r.surface);
    }
    testing::enter_cell_level(pool, "    overland\n");
    // On the plain map this span would give 3 * cell. An overland level counts as dry, as does
    // having no level, so the span's end comes back.
    EXPECT_EQ(water_surface(0, 0, 5 * cell), 5 * cell);
    the_game().set_current_level(nullptr);
    EXPECT_EQ(water_surface(0, 0, 5 * cell), 5 * cell);
    the_game().end_game();
}

struct expected_pixel {
    std::int32_t x, y;
    std::uint32_t colour;
};

void expect_pixels(const tarvine::testing::canvas_target& target,
                   std::initializer_list<expected_pixel> pixels) {
    for (const expected_pixel& p : pixels)
        EXPECT_EQ(colour_at(target, p.x, p.y), p.colour) << p.x << "," << p.y;
}

constexpr std::uint32_t draw_context_red = 0x00ff0000, wet_red = 0x7f4040, nothing = 0;

TEST(DrawContext, FillsAreDimmedAndBluerBelowTheWater) {
    testing::enter_cell_level(pool);
    tarvine::testing::canvas_target target;
    // 16 pixels above the surface of row 3 down to 16 below it, seen from 10 pixels lower.
    const draw_context context{0, 10 * 256, 0, 0};
    // The fill covers y 80 to 111 of the level and shows 10 pixels higher, in rows 70 to 101. The
    // water line belongs to the level, at y = 96, so the tint starts in canvas row 86.
    context.fill_rect(10 * 256, 80 * 256, 20 * 256, 32 * 256, draw_context_red);
    expect_pixels(target, {{10, 70, draw_context_red},
                           {29, 85, draw_context_red},
                           {10, 86, wet_red},
                           {29, 101, wet_red},
                           {30, 80, nothing},
                           {10, 102, nothing},
                           {10, 69, nothing}});
    // Nothing at all when either side is not positive.
    tarvine::testing::canvas_target empty;
    context.fill_rect(10 * 256, 80 * 256, 0, 32 * 256, draw_context_red);
    context.fill_rect(10 * 256, 80 * 256, 20 * 256, -1, draw_context_red);
    expect_pixels(empty, {{10, 70, nothing}, {10, 86, nothing}});
    the_game().end_game();
}

TEST(DrawContext, FillsRepeatWhereTheLevelWraps) {
    // 128 × 192 pixels; near the bottom right corner the copies reach the picture's top left.
    testing::enter_cell_level(pool, "    wrap_h\n    wrap_v\n");
    tarvine::testing::canvas_target target;
    // The fill covers x 130 to 133 and y 190 to 193, so its copies lie at x 2 to 5 and y -2 to 1;
    // row 3 stays empty. The copy at (2, 191) is expected in plain red although cell (0, 5) is
    // water: the fill itself lies in a column past the map, where there is none.
    draw_context{}.fill_rect(130 * 256, 190 * 256, 4 * 256, 4 * 256, draw_context_red);
    expect_pixels(target, {{130, 191, draw_context_red},
                           {2, 191, draw_context_red},
                           {130, 0, draw_context_red},
                           {2, 0, draw_context_red},
                           {2, 3, nothing}});
    the_game().end_game();
}

}  // namespace
}  // namespace tarvine::corvel
