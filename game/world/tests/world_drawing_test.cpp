/*
 * Checks where water begins in a column of the map and how fills and sprites change colour there.
 * Most tests enter a level over the same small pool map, draw through world_drawing while a canvas
 * target exists, and read single pixels back from the target's bitmap. Positions given to the
 * drawing are in 1/256 pixel, those read from the bitmap in whole pixels. The pixels chosen lie on
 * both sides of each expected edge, so a shift by one pixel shows.
 */
#include "game/world/world_drawing.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "game/gfx/appearance.hpp"
#include "game/gfx/tests/canvas_picture.hpp"
#include "game/gfx/tile_files.hpp"
#include "game/level/level.hpp"
#include "game/world/game.hpp"
#include "game/world/tests/level_fixture.hpp"
#include "tarvine/fs/compound_archive.hpp"
#include "tarvine/testing/temp_dir.hpp"

namespace tarvine::corvel {
namespace {

constexpr std::int32_t cell = 32 * 256;  // one 32-pixel cell in 1/256 pixel

// 4 × 6 cells of 32 pixels; water in every cell of rows 3 and below, and in cell (2, 1).
std::shared_ptr<const TileMap> pool_map() {
    tileset_file set;
    set.tile_width = 32;
    set.tile_height = 32;
    set.pixels.assign(32 * 32, 0xff000000);
    set.tiles = {{0, {1}, 0}};
    tile_map_file map;
    map.tile_set = "clear";
    map.width = 4;
    map.height = 6;
    map.cells.resize(24);
    // With four cells to a row, indices 12 to 23 are rows 3 to 5. Bit 1 of the cell flags is what
    // water_surface() looks for.
    for (std::int32_t i = 12; i < 24; ++i)
        map.cells[static_cast<std::size_t>(i)].cell_flags = 1;
    map.cells[1 * 4 + 2].cell_flags = 1;
    return std::make_shared<const TileMap>(map, std::make_shared<const TileSet>(set, "clear"),
                                           "pool", "pool");
}

// `commands` is appended right after the layer line, so each command needs the same indent and its
// own line end. The map is handed over under the name that the layer line uses.
void enter_pool(game& state, const std::string& commands = "") {
    state.set_current_level(testing::room_of("room hall:\n    layer pool primary\n" + commands,
                                             {{"pool", pool_map()}}));
    ASSERT_NE(state.primary_map(), nullptr);
}

TEST(WaterSurface, FirstWaterCellOfTheColumnWithinTheSpan) {
    game state;
    enter_pool(state);
    struct row {
        const char* what;
        std::int32_t x, y0, y1, surface;
    };
    // The end of a span is exclusive and doubles as the answer for no water. "Ending on the
    // surface" therefore never looks at row 3, yet gives 3 * cell, while "starting under water"
    // gives its own start, 4 * cell + 5, and not the top of row 4.
    const row rows[] = {
        {"dry column", 0, 0, 2 * cell, 2 * cell},
        {"reaching the pool", 0, 2 * cell + 100, 3 * cell + 100, 3 * cell},
        {"starting under water", 0, 4 * cell + 5, 5 * cell, 4 * cell + 5},
        {"a high cell", 2 * cell + 1, 0, 6 * cell, cell},
        {"ending on the surface", 0, 2 * cell, 3 * cell, 3 * cell},
        {"below the map", 0, 7 * cell, 9 * cell, 9 * cell},
        {"left of the map", -1, 4 * cell, 5 * cell, 5 * cell},
        {"above the map", 0, -3 * cell, -cell, -cell},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        EXPECT_EQ(water_surface(state, r.x, r.y0, r.y1), r.surface);
    }
    // The same span over the same pool, which would otherwise give 3 * cell: an overland level has
    // no water surface, and neither has a game without a level.
    enter_pool(state, "    overland\n");
    EXPECT_EQ(water_surface(state, 0, 0, 5 * cell), 5 * cell);
    state.set_current_level(nullptr);
    EXPECT_EQ(water_surface(state, 0, 0, 5 * cell), 5 * cell);
}

// Drops the top byte, so that only the three colour channels are compared.
std::uint32_t at(const glimmora::bitmap& b, std::int32_t x, std::int32_t y) {
    return b.pixel({x, y}) & 0xffffff;
}

TEST(WorldDrawing, FillsAreDimmedAndBluerBelowTheWater) {
    game state;
    enter_pool(state);
    tarvine::testing::canvas_target target;
    // 16 pixels above the surface of row 3 down to 16 below it, seen from 10 pixels lower.
    const draw_context context{0, 10 * 256, 0, 0};
    // The fill covers world rows 80 to 111, which the view moves up to 70 to 101. The surface at
    // 96 appears at 86, so row 85 is the last in the plain colour and row 86 the first in the wet
    // one.
    world_drawing(state).fill_rect(context, 10 * 256, (96 - 16) * 256, 20 * 256, 32 * 256,
                                   0x00ff0000);
    const auto& b = target.bitmap();
    EXPECT_EQ(at(b, 10, 70), 0xff0000u);
    EXPECT_EQ(at(b, 29, 85), 0xff0000u);
    EXPECT_EQ(at(b, 10, 86), 0x7f4040u);
    EXPECT_EQ(at(b, 29, 101), 0x7f4040u);
    EXPECT_EQ(at(b, 30, 80), 0u);
    EXPECT_EQ(at(b, 10, 102), 0u);
    EXPECT_EQ(at(b, 10, 69), 0u);
}

TEST(WorldDrawing, WrappingLevelsRepeatAcrossTheSeam) {
    game state;
    // 128 × 192 pixels, wrapping both ways.
    enter_pool(state, "    wrap_h\n    wrap_v\n");
    tarvine::testing::canvas_target target;
    // At x = 130 the copy one map width to the left starts at 130 - 128 = 2. The middle of the
    // fill is at 132, in column 4 and outside the map, so no water is found and the colour stays
    // full.
    world_drawing(state).fill_rect({}, 130 * 256, 10 * 256, 4 * 256, 4 * 256, 0x00ff0000);
    const auto& b = target.bitmap();
    for (const auto& [x, y] : {std::pair{130, 10}, std::pair{2, 10}})
        EXPECT_EQ(at(b, x, y), 0xff0000u) << x << "," << y;
    // Near the bottom of the map the copies one map up reach into the picture's top rows.
    tarvine::testing::canvas_target tall;
    // Rows 190 to 193 have their copy at 190 - 192 = -2, of which rows 0 and 1 are visible; row 3
    // must stay empty.
    world_drawing(state).fill_rect({}, 130 * 256, 190 * 256, 4 * 256, 4 * 256, 0x00ff0000);
    for (const auto& [x, y] :
         {std::pair{130, 191}, std::pair{2, 191}, std::pair{130, 0}, std::pair{2, 0}})
        EXPECT_EQ(at(tall.bitmap(), x, y), 0xff0000u) << x << "," << y;
    EXPECT_EQ(at(tall.bitmap(), 2, 3), 0u);
}

TEST(WorldDrawing, SpritesAreTintedFromTheWaterLineDown) {
    const tarvine::testing::temp_dir data;
    tileset_file red;
    red.tile_width = 8;
    red.tile_height = 16;
    red.pixels.assign(8 * 16, 0x00ff0000);
    red.tiles = {{0, {1}, 0}};
    // The appearance below finds its tile set by name, so the file has to lie under tilesets/ and
    // its directory has to be mounted before anything is drawn.
    tarvine::testing::spill(data / "tilesets/red_block.corvel_tileset", write_tileset_file(red));
    fs::global_compound_archive().add_dir_archive(data.str());
    game state;
    enter_pool(state);
    tarvine::testing::canvas_target target;
    const appearance block("red_block", 0, 0);
    // Half under the surface at 96 pixels.
    world_drawing(state).draw({}, block, 40 * 256, 88 * 256, 0, 0);
    const auto& b = target.bitmap();
    // The sprite covers rows 88 to 103, so its upper eight rows are dry and its lower eight
    // tinted, to the same 0x7f4040 that a fill of this colour gets.
    EXPECT_EQ(at(b, 40, 88), 0xff0000u);
    EXPECT_EQ(at(b, 47, 95), 0xff0000u);
    EXPECT_EQ(at(b, 40, 96), 0x7f4040u);
    EXPECT_EQ(at(b, 47, 103), 0x7f4040u);
    EXPECT_EQ(at(b, 40, 104), 0u);
    // Wholly in the water cell (2, 1), and wholly above the pool.
    world_drawing(state).draw({}, block, 70 * 256, 40 * 256, 0, 0);
    EXPECT_EQ(at(b, 70, 40), 0x7f4040u);
    EXPECT_EQ(at(b, 77, 55), 0x7f4040u);
    world_drawing(state).draw({}, block, 10 * 256, 10 * 256, 0, 0);
    EXPECT_EQ(at(b, 17, 25), 0xff0000u);
}

}  // namespace
}  // namespace tarvine::corvel
