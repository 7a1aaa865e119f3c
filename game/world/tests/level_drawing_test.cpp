#include "game/world/level_drawing.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "game/level/level.hpp"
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

}  // namespace
}  // namespace tarvine::corvel
