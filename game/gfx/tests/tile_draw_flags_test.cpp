/*
 * Pins down the bit arithmetic behind tile drawing with tables of inputs and results, without a
 * canvas. A tile word and the caller's flags combine into one set of flags, from which opacity,
 * blit flags and colour steps are derived; a map's mode and name decide what one pass draws. The
 * global draw flags are process-wide, so the last test has to leave them at 0.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "game/gfx/tile_draw_flags.hpp"

namespace tarvine::corvel {
namespace {

TEST(TileDrawFlags, TileWordsFoldTheirMirrorsAndTurnIntoTheFlags) {
    // Bits 13 and 14 of a word toggle the mirrors 0x40 and 0x80; bit 15 exchanges the sides
    // (0x100) and toggles 0x40 as well. Mirrors set by the caller swap axes under the turn: 0x80
    // with 0x8001 becomes 0x40, which the turn's own toggle cancels, leaving 0x100.
    const struct {
        std::int32_t flags;
        std::uint16_t word;
        std::int32_t expected;
    } cases[] = {
        {0, 0x0001, 0},
        {0, 0x2001, 0x40},
        {0x40, 0x2001, 0},
        {0, 0x6001, 0xc0},
        {0x805, 0x4001, 0x885},  // other bits pass through
        {0, 0xa001, 0x100},      // bits 13 and 15: exchanged, no mirror
        {0x40, 0xa001, 0x180},   // the caller's horizontal mirror becomes vertical
        {0, 0x8001, 0x140},      // a plain turn is mirrored horizontally
        {0x80, 0x8001, 0x100},
        {0, 0xc001, 0x1c0},
        {0x100, 0x8001, 0x080},  // already exchanged:
                                 // both mirrors toggle,
                                 // the exchange goes
        {0x100, 0xa001, 0x0c0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(combine_tile_flags(c.flags, c.word), c.expected)
            << std::hex << c.flags << " with word " << c.word;
}

TEST(TileDrawFlags, OpacityBitsScaleTheLowByte) {
    // 0x200, 0x400 and 0x600 pick a quarter, a half and three quarters; with neither bit the
    // opacity stays whole. A quarter of 255 has to be 64, while a truncating shift would give 63.
    const struct {
        std::uint32_t opacity;
        std::int32_t flags;
        std::uint32_t expected;
    } cases[] = {
        {255, 0, 255},   {255, 0x200, 64}, {255, 0x600, 192}, {255, 0x400, 128},
        {0x1ff, 0, 255}, {100, 0x200, 25}, {100, 0x400, 50},  {0, 0x600, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(scaled_opacity(c.opacity, c.flags), c.expected)
            << c.opacity << " with " << std::hex << c.flags;
}

TEST(TileDrawFlags, BlitFlagsComeFromTheMirrorTurnAndAdditiveBits) {
    EXPECT_EQ(blit_flags(0), 0u);
    EXPECT_EQ(blit_flags(0x40), draw_mirror_x);
    EXPECT_EQ(blit_flags(0x80), draw_mirror_y);
    EXPECT_EQ(blit_flags(0x100), draw_quarter_turn);
    EXPECT_EQ(blit_flags(0x800), draw_additive);
    EXPECT_EQ(blit_flags(0xfff), draw_mirror_x | draw_mirror_y | draw_quarter_turn | draw_additive);
    // Colour mode, colour effects and opacity bits have no say in the blit flags.
    EXPECT_EQ(blit_flags(0x63f), 0u);
}

TEST(TileDrawFlags, ColourModesAndTheirSteps) {
    // The steps are multiply, tint and add; the low three bits choose the mode. In 0x38,
    // underwater gives multiply 7f7f7f and add 004040, monochrome moves 7f7f7f into the tint and
    // greys the add colour, and halving both ends at 3f3f3f and 161616.
    const struct {
        std::int32_t flags;
        colour_steps expected;
    } cases[] = {
        {0, {0xffffff, 0, 0}},
        {1, {0, 0xc0803f, 0x3f7fc0}},
        {2, {0, 0x00ff00, 0xff0000}},
        {3, {0, 0xff0000, 0x00ff00}},
        {4, {0, 0, 0xffffff}},
        {5, {0, 0, 0}},
        {6, {0xffffff, 0, 0}},
        {7, {0, 0x3f3fc0, 0xc0c03f}},
        // Underwater: halved, then 0x004040 added to the add colour.
        {0x8, {0x7f7f7f, 0, 0x004040}},
        {0xc, {0, 0, 0x7fbfbf}},
        // Monochrome: grey(multiply + tint) as tint, grey(add) as add.
        {0x10, {0, 0xffffff, 0}},
        {0x11, {0, 0x8c8c8c, 0x727272}},
        // Half brightness.
        {0x20, {0x7f7f7f, 0, 0}},
        {0x24, {0, 0, 0x7f7f7f}},
        // All three, in order: underwater, monochrome, half brightness.
        {0x38, {0, 0x3f3f3f, 0x161616}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(colour_transform(c.flags), c.expected) << std::hex << c.flags;
}

TEST(TileDrawFlags, MapPassesTakeTheirFlagsFromModeAndName) {
    // The low two bits of the mode are the pass, 4 adds 0x10 and 8 adds 0x20: 13 is 8 + 4 + 1,
    // hence 0x30 and pass 1. The names rain_layer and inv_rain_layer add 0x200, but rain_layer2
    // does not.
    EXPECT_EQ(map_draw_pass(8, "rain_layer"), (map_pass{0x220, 0}));
    EXPECT_EQ(map_draw_pass(1, "inv_rain_layer"), (map_pass{0x200, 1}));
    EXPECT_EQ(map_draw_pass(6, "rain_layer2"), (map_pass{0x10, 2}));
    EXPECT_EQ(map_draw_pass(13, "cave"), (map_pass{0x30, 1}));

    // The second argument is the number of layers behind the entities. Pass 1 draws those and pass
    // 2 the rest of the four, which is an empty range when all four lie behind.
    EXPECT_EQ(layers_drawn(1, 2), (layer_range{0, 2}));
    EXPECT_EQ(layers_drawn(2, 2), (layer_range{2, 4}));
    EXPECT_EQ(layers_drawn(0, 2), (layer_range{0, 4}));
    EXPECT_EQ(layers_drawn(3, 0), (layer_range{0, 4}));
    EXPECT_EQ(layers_drawn(2, 4), (layer_range{4, 4}));
}

TEST(TileDrawFlags, GlobalFlagsArePushedAndPopped) {
    ASSERT_EQ(get_global_draw_flags(), 0);
    // A push stores the old flags in its first argument and the pop takes them back from there, so
    // pops must run in reverse order. The -1 would come back if a push stored nothing.
    std::int32_t outer = -1, inner = -1;
    push_global_draw_flags(outer, 0x10);
    push_global_draw_flags(inner, 0x30);
    EXPECT_EQ(get_global_draw_flags(), 0x30);
    pop_global_draw_flags(inner);
    EXPECT_EQ(get_global_draw_flags(), 0x10);
    pop_global_draw_flags(outer);
    EXPECT_EQ(get_global_draw_flags(), 0);
}

}  // namespace
}  // namespace tarvine::corvel
