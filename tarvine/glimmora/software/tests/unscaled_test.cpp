/*
 * Checks drawing at one source pixel for each target pixel, on two levels. The first tests call
 * draw_bitmap and fill on small framed targets and cover colours, modes, light and cutting at the
 * edges. The last test calls the rectangle kernels directly, through a table that gives them a
 * common signature, and compares them with their one-pixel rules on random and overlapping memory.
 * In these pixels the top byte is transparency.
 */
#include "tarvine/glimmora/software/unscaled.hpp"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "tarvine/glimmora/software/tests/draw_fixture.hpp"

namespace tarvine::glimmora::software_driver {
namespace {

using namespace testing;
using u32 = std::uint32_t;

// Given as transform 0, this takes the unlit part away, so that the light alone decides how much
// of the colour is seen.
color_transform all_zero() {
    return make_color_transform(0, 0, 0);
}

render_state state_of(std::uint8_t alpha, draw_mode mode = draw_mode::over) {
    render_state s;
    s.alpha = alpha;
    s.mode = mode;
    return s;
}

std::vector<u32> row_of(framed_target& t, std::int32_t y) {
    std::vector<u32> row;
    for (std::int32_t x = 0; x < t.width(); ++x)
        row.push_back(t.color(x, y));
    return row;
}

TEST(UnscaledCopy, KeyedBitmap) {
    // The two middle pixels are invisible and must leave the background as it was.
    const bitmap keyed = bitmap_of(4, 1, {0x00ff0000, 0xff000000, 0xff000000, 0x000000ff});
    // At alpha 128 the red pixel gives 255 * 128 / 255 = 128, and the background adds 18 * 127 /
    // 255 = 8, together 0x88. Green is 52 * 127 / 255 = 25 = 0x19 and blue 86 * 127 / 255 = 42 =
    // 0x2a. Remainders are dropped in each product.
    const struct {
        std::uint8_t alpha;
        std::vector<u32> expected;
    } cases[] = {
        {255, {0x00ff0000, 0x00123456, 0x00123456, 0x000000ff}},
        {128, {0x0088192a, 0x00123456, 0x00123456, 0x000819aa}},
    };
    for (const auto& c : cases) {
        framed_target target(4, 1);
        draw_bitmap(target.view(), keyed.data(), {0, 0, 4, 1}, {0, 0, 4, 1}, state_of(c.alpha));
        EXPECT_EQ(row_of(target, 0), c.expected) << int(c.alpha);
    }
}

TEST(UnscaledCopy, LitOnlyBitmap) {
    // An all-zero unlit transform draws the lit copy scaled by the light: black in the dark.
    const bitmap opaque = bitmap_of(2, 1, {0x00ff8040, 0x00ff8040});
    render_state s = state_of(255);
    s.set_color_transform(0, all_zero());
    framed_target target(2, 1, 0x00123456, 0);
    // Light is zero on the left pixel and full on the right, so one draw shows both ends: black
    // and the unchanged colour.
    target.light(1, 0) = 0x00ffffff;
    draw_bitmap(target.view(), opaque.data(), {0, 0, 2, 1}, {0, 0, 2, 1}, s);
    EXPECT_EQ(row_of(target, 0), (std::vector<u32>{0x00000000, 0x00ff8040}));
    EXPECT_EQ(opaque.data().copies().size(),
              0u);  // the lit copy is the own pixels; no unlit one is made
}

TEST(Fill, ColorsAndModes) {
    render_state mixed = state_of(255);
    mixed.set_color_transform(0, all_zero());
    // Mixed by light, red is 255 * 128 / 255 = 0x80 and the light itself stays. The two light
    // modes change only the light plane: adding stops at 255, as 0x10 + 0xff gives 0xff, and
    // subtracting stops at 0. A mode value of 7 leaves both planes alone.
    const struct {
        const char* name;
        u32 color;
        render_state state;
        u32 light;
        u32 expected_color, expected_light;
    } cases[] = {
        {"opaque", 0x00ff0000, state_of(255), 0, 0x00ff0000, 0},
        {"top byte ignored", 0x80ff0000, state_of(255), 0, 0x00ff0000, 0},
        {"half alpha", 0x00ff0000, state_of(128), 0, 0x0088192a, 0},
        {"mixed by light", 0x00ff0000, mixed, 0x00804020, 0x00800000, 0x00804020},
        {"mixed, full light", 0x00ff0000, mixed, 0x00ffffff, 0x00ff0000, 0x00ffffff},
        {"mixed, no light", 0x00ff0000, mixed, 0, 0x00000000, 0},
        {"add light", 0x00ff8040, state_of(255, draw_mode::light_add), 0x00102030, 0x00123456,
         0x00ffa070},
        {"subtract light", 0x00208040, state_of(255, draw_mode::light_subtract), 0x00102030,
         0x00123456, 0x00000000},
        {"mode 7", 0x00ff0000, state_of(255, static_cast<draw_mode>(7)), 7, 0x00123456, 7},
    };
    for (const auto& c : cases) {
        framed_target target(3, 2, 0x00123456, c.light);
        fill(target.view(), c.color, {0, 0, 3, 2}, c.state);
        // The last pixel of the last row is read, so a fill that stops short in either direction
        // shows up.
        EXPECT_EQ(target.color(2, 1), c.expected_color) << c.name;
        EXPECT_EQ(target.light(2, 1), c.expected_light) << c.name;
    }
}

TEST(Fill, EmptyAndCutToTheTarget) {
    // The expected number is the overlap with the 8 x 10 target: {4, 5, 100, 100} leaves 4 columns
    // and 5 rows, 20 pixels. Reversed bounds count as empty. With the extreme bounds x1 - x0 does
    // not fit in 32 bits, so the area has to be cut before its size is taken.
    const struct {
        rect<std::int32_t> area;
        int filled;
    } cases[] = {
        {{0, 0, 0, 5}, 0},      {{2, 2, 2, 3}, 0},
        {{3, 3, 1, 1}, 0},      {{-5, -5, 2, 1}, 2},
        {{4, 5, 100, 100}, 20}, {{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}, 80},
        {{8, 0, 20, 8}, 0},
    };
    for (const auto& c : cases) {
        framed_target target(8, 10);
        fill(target.view(), 0x00ffffff, c.area, {});
        int filled = 0;
        for (std::int32_t y = 0; y < 10; ++y)
            for (std::int32_t x = 0; x < 8; ++x)
                filled += target.color(x, y) == 0x00ffffff;
        EXPECT_EQ(filled, c.filled) << c.area.x0 << "," << c.area.y0;
        // The count sees only pixels inside the target; the guards show writes beyond it.
        EXPECT_TRUE(target.guards_intact());
    }
}

// The copy keeps to the target and to the bitmap: source pixel (x, y) lands on
// (x + dx, y + dy) only where both exist.
TEST(UnscaledCopy, CutToTargetAndSource) {
    const bitmap source = position_source(6, 5);
    // Both rectangles of a case have the same size, so nothing is scaled. In the third case the
    // shift is (4, 3): source pixel (0, 0) lands on (4, 3), and the destination's end at (7, 6)
    // leaves 3 x 3 pixels. The last case lies wholly outside the bitmap and draws nothing.
    const struct {
        rect<std::int32_t> destination, source;
    } cases[] = {
        {{-2, -1, 4, 4}, {0, 0, 6, 5}},    {{5, 6, 11, 11}, {0, 0, 6, 5}},
        {{1, 1, 7, 6}, {-3, -2, 3, 3}},    {{0, 0, 4, 4}, {4, 3, 8, 7}},
        {{-100, 3, 2, 5}, {0, 0, 102, 2}}, {{0, 0, 3, 3}, {10, 10, 13, 13}},
    };
    for (const auto& c : cases) {
        framed_target target(9, 8, 0xff000000);
        draw_bitmap(target.view(), source.data(), c.destination, c.source, {});
        EXPECT_TRUE(target.guards_intact());
        const std::int32_t dx = c.destination.x0 - c.source.x0, dy = c.destination.y0 - c.source.y0;
        for (std::int32_t y = 0; y < 8; ++y)
            for (std::int32_t x = 0; x < 9; ++x) {
                const std::int32_t sx = x - dx, sy = y - dy;
                // States the rule directly, without cutting rectangles: a pixel is drawn if it
                // lies in the destination and its source pixel exists. The loops already keep to
                // the target.
                const bool drawn = x >= c.destination.x0 && x < c.destination.x1 &&
                                   y >= c.destination.y0 && y < c.destination.y1 && sx >= 0 &&
                                   sx < 6 && sy >= 0 && sy < 5;
                EXPECT_EQ(target.color(x, y), drawn ? position_pixel(sx, sy) : 0xff000000)
                    << x << "," << y;
            }
    }
}

// ---- Rectangle kernels against the plain rule, pixel by pixel ----------------------------

using unscaled_bitmap_fn = void (*)(u32* dst, const u32* light, std::int32_t pitch,
                                    const u32* unlit, const u32* lit, std::int32_t source_pitch,
                                    u32 w, u32 h);
using unscaled_color_fn = void (*)(u32* dst, const u32* light, std::int32_t pitch, u32 c0, u32 c1,
                                   u32 w, u32 h);

// One kernel kind, as a bitmap version, a constant colour version and the one-pixel rule that both
// must equal.
struct unscaled_kernel {
    const char* name;
    shape form;
    unscaled_bitmap_fn bitmap;
    unscaled_color_fn color;
    // Takes destination, light, unlit source and lit source in that order and returns the new
    // destination.
    u32 (*rule)(u32, u32, u32, u32);
};

// Kernels with one source and no light. The wrapper accepts the common arguments and drops those
// the kernel does not take; lambdas without captures convert to the plain function pointers of the
// table.
#define ONE(name, rule)                                                                       \
    {#name, shape::one,                                                                       \
     [](u32* d, const u32*, std::int32_t p, const u32* u, const u32*, std::int32_t sp, u32 w, \
        u32 h) { bitmap_rect_##name(d, p, u, sp, w, h); },                                    \
     [](u32* d, const u32*, std::int32_t p, u32 c0, u32, u32 w, u32 h) {                      \
         color_rect_##name(d, p, c0, w, h);                                                   \
     },                                                                                       \
     detail::apply<rules::rule>},
// Kernels that read the light and both sources, so they pass everything on.
#define MIX(name, rule)                                                                           \
    {#name, shape::mix,                                                                           \
     [](u32* d, const u32* l, std::int32_t p, const u32* u, const u32* s, std::int32_t sp, u32 w, \
        u32 h) { bitmap_rect_##name(d, l, p, u, s, sp, w, h); },                                  \
     [](u32* d, const u32* l, std::int32_t p, u32 c0, u32 c1, u32 w, u32 h) {                     \
         color_rect_##name(d, l, p, c0, c1, w, h);                                                \
     },                                                                                           \
     detail::apply<rules::rule>},
// Kernels that read the light and the lit source only; the unlit one is dropped.
#define LIT(name, rule)                                                                         \
    {#name, shape::lit,                                                                         \
     [](u32* d, const u32* l, std::int32_t p, const u32*, const u32* s, std::int32_t sp, u32 w, \
        u32 h) { bitmap_rect_##name(d, l, p, s, sp, w, h); },                                   \
     [](u32* d, const u32* l, std::int32_t p, u32, u32 c1, u32 w, u32 h) {                      \
         color_rect_##name(d, l, p, c1, w, h);                                                  \
     },                                                                                         \
     detail::apply<rules::rule>},

// The lists of kinds call the macro once for each kernel, so a kind added to a list is tested here
// without further changes.
const unscaled_kernel unscaled_kernels[] = {
    TARVINE_SW_ONE_SOURCE_KINDS(ONE) TARVINE_SW_MIX_KINDS(MIX) TARVINE_SW_LIT_KINDS(LIT)};

#undef ONE
#undef MIX
#undef LIT

// Weighted towards the special cases: one in six is invisible, one in six opaque white and one in
// six opaque of a random colour. The remaining half are arbitrary words, whose channels may exceed
// their opacity.
u32 unscaled_random_pixel(std::mt19937& rng) {
    switch (rng() % 6) {
        case 0:
            return 0xff000000;
        case 1:
            return 0x00ffffff;
        case 2:
            return rng() & 0x00ffffff;
        default:
            return rng();
    }
}

// Random blocks of every kernel, with the destination laid over the source or the light block
// a few pixels apart in some rounds, against rows top to bottom and pixels left to right.
TEST(RectKernels, EqualOneAtATimeOracle) {
    std::mt19937 rng(103);
    // Distance between the memory regions. A block reaches at most 4 * 17 + 12 = 80 elements past
    // its start, so blocks in different regions do not touch unless a round puts them together.
    constexpr std::size_t area = 4096;
    for (const unscaled_kernel& k : unscaled_kernels) {
        for (int round = 0; round < 200; ++round) {
            // Width 0 to 13 and height 0 to 5, so empty blocks and short remainders occur.
            const u32 w = rng() % 14, h = rng() % 6;
            const std::int32_t pitch = static_cast<std::int32_t>(w + rng() % 5);
            const std::int32_t source_pitch = static_cast<std::int32_t>(w + rng() % 5);
            // Random starts vary the alignment of the blocks.
            std::size_t dst = 2 * area + rng() % 8, light = 3 * area + rng() % 8;
            // The start of at least 8 leaves room for the shift of -5 below, which would otherwise
            // wrap below zero.
            const std::size_t unlit = 8 + rng() % 8, lit = area + rng() % 8;
            // Shifts run from -5 to +5 elements. Rounds with remainder 3 keep the blocks apart.
            switch (round % 4) {
                case 0:
                    dst = unlit - 5 + rng() % 11;
                    break;
                case 1:
                    dst = lit - 5 + rng() % 11;
                    break;
                case 2:
                    light = dst - 5 + rng() % 11;
                    break;
            }
            std::vector<u32> memory(4 * area + 64);
            for (u32& p : memory)
                p = unscaled_random_pixel(rng);
            std::vector<u32> expected = memory, actual = memory;
            for (u32 j = 0; j < h; ++j)
                for (u32 i = 0; i < w; ++i) {
                    // Sources are read from the memory being written, so an overlap feeds results
                    // back in. With the destination one element after the unlit source, pixel 1
                    // reads what pixel 0 has just written, and a kernel that loads several pixels
                    // at once must still give that result.
                    u32& d = expected[dst + j * pitch + i];
                    d = k.rule(d, expected[light + j * pitch + i],
                               expected[unlit + j * source_pitch + i],
                               expected[lit + j * source_pitch + i]);
                }
            k.bitmap(&actual[dst], &actual[light], pitch, &actual[unlit], &actual[lit],
                     source_pitch, w, h);
            // Compares the whole memory, so a write into the gap between rows or past the block
            // fails too.
            ASSERT_EQ(actual, expected) << k.name << " round " << round;

            // Constants take the place of the unlit and lit sources. Both memories are reset
            // first, and the overlap of light and destination from this round still applies.
            const u32 c0 = unscaled_random_pixel(rng), c1 = unscaled_random_pixel(rng);
            expected = memory;
            actual = memory;
            for (u32 j = 0; j < h; ++j)
                for (u32 i = 0; i < w; ++i) {
                    u32& d = expected[dst + j * pitch + i];
                    d = k.rule(d, expected[light + j * pitch + i], c0, c1);
                }
            k.color(&actual[dst], &actual[light], pitch, c0, c1, w, h);
            ASSERT_EQ(actual, expected) << k.name << " colour, round " << round;
        }
    }
}

}  // namespace
}  // namespace tarvine::glimmora::software_driver
