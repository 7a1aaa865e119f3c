#include "game/world/stage/level_drawing.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "game/gfx/appearance.hpp"
#include "game/gfx/draw.hpp"
#include "game/gfx/tests/canvas_picture.hpp"
#include "game/gfx/tile_set.hpp"
#include "game/level/level.hpp"
#include "game/world/entities/game.hpp"
#include "game/world/stage/level_doors.hpp"
#include "game/world/tests/level_fixture.hpp"

namespace tarvine::corvel {
namespace {

using testing::plain_map;
using testing::room_of;

// A primary map 1000 cells (32000 pixels) wide and 30 high under a sky of 500 × 10 cells, drifting
// clouds and a storm.
std::shared_ptr<const Level> sky_room(const std::string& flags) {
    return room_of(R"(room hall:
    layer sky normal
    layer clouds scroll 2 -1
    layer rain static_scroll 0 3
    layer ground primary
    layer storm storm 1 0
)" + flags,
                   {{"ground", plain_map(1000, 30, 32)},
                    {"sky", plain_map(500, 10, 32)},
                    {"clouds", plain_map(10, 10, 32)},
                    {"rain", plain_map(10, 10, 32)},
                    {"storm", plain_map(10, 10, 32)}});
}

TEST(LevelLayers, PlacedByKindViewAndTime) {
    const auto level = sky_room("");
    const auto wrapping = sky_room("    wrap_h\n    wrap_v\n");
    const level_layer& sky = level->background_layers()[0];
    const level_layer& clouds = level->background_layers()[1];
    const level_layer& rain = level->background_layers()[2];
    const level_layer& storm = level->foreground_layers()[0];
    struct layer_case {
        const char* what;
        const Level& level;
        const level_layer& layer;
        draw_context context;
        layer_placement expected;
    };
    const layer_case cases[] = {
        {"sky at the map's start", *level, sky, {0, 0, 0, 0}, {0, 0, 0}},
        // The far edges meet: 32000 - 640 across the ground is 16000 - 640 across the sky, and
        // 960 - 480 down is 320 - 480, the sky being shorter than the screen. The products on
        // the way pass 32 bits.
        {"sky at the map's end",
         *level,
         sky,
         {31360 * 256, 480 * 256, 0, 0},
         {15360 * 256, -160 * 256, 0}},
        {"sky of a wrapping map",
         *wrapping,
         sky,
         {16000 * 256, 480 * 256, 0, 0},
         {8000 * 256, 160 * 256, 0}},
        {"clouds follow the view and drift",
         *level,
         clouds,
         {1000, 2000, 10, 128},
         {1000 - 2 * 2688, 2000 + 2688, 0}},
        {"rain holds to the screen", *level, rain, {1000, 2000, 10, 0}, {0, -3 * 2560, 0}},
        {"storm dim", *level, storm, {0, 0, 247, 0}, {-247 * 256, 0, 8}},
        {"storm flash", *level, storm, {0, 0, 248, 0}, {-248 * 256, 0, 0}},
        {"storm flash ends", *level, storm, {0, 0, 255, 0}, {-255 * 256, 0, 0}},
        {"storm dim again", *level, storm, {0, 0, 256, 0}, {-256 * 256, 0, 8}},
    };
    for (const layer_case& c : cases)
        EXPECT_EQ(place_layer(c.layer, c.level, c.context), c.expected) << c.what;
}

TEST(LevelLayers, FarTimesStayOnTheSameTurnOfTheMap) {
    const auto level = sky_room("");
    const level_layer& clouds = level->background_layers()[1];
    const std::int64_t turn = 320 * 256;
    const draw_context late{0, 0, std::numeric_limits<std::int32_t>::max(), 256};
    const layer_placement at = place_layer(clouds, *level, late);
    const std::int64_t t = std::int64_t{late.frame} * 256 + late.fraction;
    // The 64-bit positions, -2t and t, seen through whole turns of the 320-pixel map.
    EXPECT_GE(at.x, 0);
    EXPECT_LT(at.x, turn);
    EXPECT_EQ((at.x + 2 * t) % turn, 0);
    EXPECT_EQ((at.y - t) % turn, 0);
}

constexpr std::uint32_t sky_colour = 0x102030, behind_colour = 0x405060, in_front_colour = 0x708090,
                        foreground_colour = 0xa0b0c0, door_colour = 0xd0e0f0,
                        entity_colour = 0x00ff00;

// 32 × 32 tiles 0 to 4 of one colour each, in the order of the colours above.
tileset_file paint_tiles() {
    tileset_file f;
    f.tile_width = 32;
    f.tile_height = 32;
    for (const std::uint32_t colour :
         {sky_colour, behind_colour, in_front_colour, foreground_colour, door_colour})
        f.pixels.insert(f.pixels.end(), 32 * 32, colour);  // transparency 0: opaque
    for (std::uint16_t n = 0; n < 5; ++n)
        f.tiles.push_back({n, {static_cast<std::uint16_t>(n + 1)}, 0});
    return f;
}

// A screen of 20 × 15 cells, with the cells given as (x, layers, back layers, map code) in row 0.
std::shared_ptr<const TileMap> painted_map(std::uint16_t fill,
                                           const std::vector<std::array<std::int32_t, 4>>& row0) {
    tile_map_file f;
    f.tile_set = "paint";
    f.width = 20;
    f.height = 15;
    f.cells.resize(300);
    for (map_cell& c : f.cells)
        c.layers[0] = fill;
    for (const auto& [x, layers, back, code] : row0) {
        map_cell& c = f.cells[static_cast<std::size_t>(x)];
        c.layers = {static_cast<std::uint16_t>(layers & 0xff),
                    static_cast<std::uint16_t>(layers >> 8), 0, 0};
        c.back_layers = static_cast<std::uint8_t>(back);
        c.map_code = static_cast<std::uint8_t>(code);
    }
    return std::make_shared<const TileMap>(
        f, std::make_shared<const TileSet>(paint_tiles(), "paint"), "map", "map");
}

// Row 0 of the screen, cell by cell: the sky, a cell with a layer behind and one in front, a
// cell with a layer behind, door 0, the sky again and a foreground cell; an entity's strip
// crosses the lower half of cells 1 to 5.
TEST(LevelDrawing, LayersDoorsAndEntitiesInTheirOrder) {
    // The door pictures come from the test's own tiles, not from a "doors" set that the game's
    // cache may already hold from the data of another test.
    class painted_doors final : public door_output {
    public:
        void play(const std::string&, std::int32_t, std::int32_t) override {}
        void draw(const appearance& picture, std::int32_t x, std::int32_t y,
                  const draw_context& context) override {
            tiles_->get_tile(picture.tile())
                ->draw_subpixel(x - context.view_x, y - context.view_y, context.frame, 0, 255);
        }

    private:
        const std::shared_ptr<const TileSet> tiles_ =
            std::make_shared<const TileSet>(paint_tiles(), "doors");
    } painted;
    const auto level =
        room_of(R"(room hall:
    layer sky normal
    layer ground primary
    layer front normal
    door 0 inn 0 pic 4
)",
                {{"sky", painted_map(1, {})},
                 {"ground", painted_map(0, {{1, 2 | 3 << 8, 1, 0}, {2, 2, 1, 0}, {3, 0, 0, 16}})},
                 {"front", painted_map(0, {{5, 4, 0, 0}})}});
    tarvine::testing::canvas_target target;
    game state;
    level_doors doors(painted);
    draw_level(*level, state, doors, {},
               [] { display::fill_rect(32, 16, 160, 16, 0xff000000 | entity_colour); });
    const auto at = [&](std::int32_t x, std::int32_t y) {
        return target.bitmap().pixel({x, y}) & 0xffffff;
    };
    const std::uint32_t upper[] = {sky_colour,  in_front_colour, behind_colour,
                                   door_colour, sky_colour,      foreground_colour};
    const std::uint32_t lower[] = {sky_colour,    in_front_colour, entity_colour,
                                   entity_colour, entity_colour,   foreground_colour};
    for (std::int32_t cell = 0; cell < 6; ++cell) {
        EXPECT_EQ(at(cell * 32 + 16, 8), upper[cell]) << cell;
        EXPECT_EQ(at(cell * 32 + 16, 24), lower[cell]) << cell;
    }
    // Open, the door shows what lies behind it.
    state.open_door(0);
    draw_level(*level, state, doors, {}, [] {});
    EXPECT_EQ(at(3 * 32 + 16, 8), sky_colour);
}

}  // namespace
}  // namespace tarvine::corvel
