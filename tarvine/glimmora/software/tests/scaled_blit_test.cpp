/*
 * Checks how a rectangle of a bitmap lands in a target rectangle when it is mirrored, turned or
 * resized. setup_blit is tested alone for the corners it makes in 16.16; the other tests go
 * through draw_bitmap and read the target back. Where the sampled position matters, the source
 * comes from position_source and is compared with position_pixel, so a wrong sample shows as a
 * wrong coordinate. Targets start from known values, which lets a test tell an untouched pixel
 * from a drawn one.
 */
#include "tarvine/glimmora/software/scaled_blit.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "tarvine/glimmora/software/tests/draw_fixture.hpp"

namespace tarvine::glimmora::software_driver {
namespace {

using namespace testing;
using u32 = std::uint32_t;

render_state flags(bool mirror_x, bool mirror_y, bool swap_xy) {
    render_state s;
    s.mirror_x = mirror_x;
    s.mirror_y = mirror_y;
    s.swap_xy = swap_xy;
    return s;
}

// The corners run around the target from its top left: right, down, then left. Mirroring exchanges
// source edges and leaves the target positions alone. With the swap, going right walks source y
// from 6 to 8 while going down walks source x from 7 back to 5, so the picture is turned by a
// quarter and not merely transposed.
TEST(SetupBlit, CornersAroundTheRectangle) {
    const rect<float> to{1, 2, 3, 4}, from{5, 6, 7, 8};
    auto around = [](std::initializer_list<std::array<float, 4>> values) {
        std::array<quad_corner, 4> corners;
        int i = 0;
        for (const auto& v : values)
            corners[i++] = corner(v[0], v[1], v[2], v[3]);
        return corners;
    };
    const struct {
        const char* name;
        render_state state;
        std::array<quad_corner, 4> expected;
    } cases[] = {
        {"plain", flags(false, false, false),
         around({{1, 2, 5, 6}, {3, 2, 7, 6}, {3, 4, 7, 8}, {1, 4, 5, 8}})},
        {"mirror x", flags(true, false, false),
         around({{1, 2, 7, 6}, {3, 2, 5, 6}, {3, 4, 5, 8}, {1, 4, 7, 8}})},
        {"mirror y", flags(false, true, false),
         around({{1, 2, 5, 8}, {3, 2, 7, 8}, {3, 4, 7, 6}, {1, 4, 5, 6}})},
        {"swap", flags(false, false, true),
         around({{1, 2, 7, 6}, {3, 2, 7, 8}, {3, 4, 5, 8}, {1, 4, 5, 6}})},
    };
    for (const auto& c : cases) {
        std::array<quad_corner, 4> corners;
        ASSERT_TRUE(setup_blit(corners, to, from, c.state)) << c.name;
        EXPECT_EQ(corners, c.expected) << c.name;
    }
    // Values are truncated toward zero; one that does not fit 16.16 makes no corners.
    std::array<quad_corner, 4> corners;
    // In 16.16 this x is -0.5, which truncates to 0; rounding down would give -1.
    ASSERT_TRUE(setup_blit(corners, {-0.5f / 65536, 0, 1, 1}, from, {}));
    EXPECT_EQ(corners[0].x, 0);
    // 32768 * 65536 is 2^31, one more than a signed 32-bit value can hold. The source rectangle is
    // held to the same range, hence the -40000 in the next check.
    EXPECT_FALSE(setup_blit(corners, {0, 0, 32768, 1}, from, {}));
    EXPECT_FALSE(setup_blit(corners, {0, 0, 1, 1}, {-40000, 0, 1, 1}, {}));
}

// Which source pixel each target pixel of a draw shows, row by row (0 where nothing is drawn).
std::vector<std::vector<u32>> shown(framed_target& target) {
    std::vector<std::vector<u32>> rows(target.height());
    for (std::int32_t y = 0; y < target.height(); ++y)
        for (std::int32_t x = 0; x < target.width(); ++x)
            rows[y].push_back(target.color(x, y));
    return rows;
}

// Lays out expected source positions in the row form that shown returns, so that the two compare
// directly. A negative x stands for a target pixel left at 0.
std::vector<std::vector<u32>> positions(
    std::initializer_list<std::vector<std::array<int, 2>>> rows) {
    std::vector<std::vector<u32>> out;
    for (const auto& row : rows) {
        out.emplace_back();
        for (const auto& p : row)
            out.back().push_back(p[0] < 0 ? 0 : position_pixel(p[0], p[1]));
    }
    return out;
}

// Samples are taken at the centres of target pixels. Halving from x 2 steps by 2 and starts at 2 +
// 0.5 * 2 = 3, giving 3, 5, 7, 9; doubling from x 1 samples 1.25, 1.75, 2.25 and so on, giving 1,
// 1, 2. Five source pixels squeezed into one show the middle one, 2.5 cut to 2.
TEST(ScaledBlit, Samples) {
    const bitmap source = position_source(12, 12);
    const struct {
        const char* name;
        rect<std::int32_t> to, from;
        render_state state;
        std::vector<std::vector<u32>> expected;
    } cases[] = {
        {"mirror, same size",
         {0, 0, 3, 1},
         {2, 3, 5, 4},
         flags(true, false, false),
         positions({{{4, 3}, {3, 3}, {2, 3}}})},
        {"mirror vertically, same size",
         {0, 0, 1, 3},
         {2, 3, 3, 6},
         flags(false, true, false),
         positions({{{2, 5}}, {{2, 4}}, {{2, 3}}})},
        {"halved",
         {0, 0, 4, 2},
         {2, 2, 10, 6},
         {},
         positions({{{3, 3}, {5, 3}, {7, 3}, {9, 3}}, {{3, 5}, {5, 5}, {7, 5}, {9, 5}}})},
        {"doubled",
         {0, 0, 8, 1},
         {1, 0, 5, 1},
         {},
         positions({{{1, 0}, {1, 0}, {2, 0}, {2, 0}, {3, 0}, {3, 0}, {4, 0}, {4, 0}}})},
        {"one pixel wide", {0, 0, 1, 1}, {0, 0, 5, 1}, {}, positions({{{2, 0}}})},
        {"axis swap",
         {0, 0, 3, 2},
         {4, 0, 6, 3},
         flags(false, false, true),
         positions({{{5, 0}, {5, 1}, {5, 2}}, {{4, 0}, {4, 1}, {4, 2}}})},
    };
    for (const auto& c : cases) {
        // Each target rectangle starts at (0, 0), so a target of x1 by y1 pixels is covered
        // exactly and needs no border in the expected rows.
        framed_target target(c.to.x1, c.to.y1, 0);
        draw_bitmap(target.view(), source.data(), c.to, c.from, c.state);
        EXPECT_EQ(shown(target), c.expected) << c.name;
    }
}

// The bitmap has one colour, so mirroring and doubling cannot change what pixel (0, 0) shows; only
// the kind of draw does. In the blended case red becomes 0x28: 0x20 from the source's 0x40 and
// 0x08 from the 0x12 already there.
TEST(ScaledBlit, KindsAndPlanes) {
    const bitmap opaque = bitmap_of(2, 2, std::vector<u32>(4, 0x00402010));
    render_state faded = flags(true, false, false);
    faded.alpha = 0;
    render_state other_mode = flags(true, false, false);
    other_mode.mode = static_cast<draw_mode>(7);
    render_state light_mode = flags(true, false, false);
    light_mode.mode = draw_mode::light_maximum;
    render_state lit_only = flags(true, false, false);
    // With the unlit transform all zero, only the light plane lets colour through. The light here
    // is at most 3 of 255, so each channel rounds down to 0, and the black result still differs
    // from the untouched 0x00123456.
    lit_only.set_color_transform(0, make_color_transform(0, 0, 0));
    render_state half = flags(true, false, false);
    half.alpha = 128;
    const struct {
        const char* name;
        render_state state;
        u32 color, light;  // what pixel (0, 0) holds afterwards
    } cases[] = {
        {"copy leaves the light plane", flags(true, false, false), 0x00402010, 0x00010203},
        {"alpha 0 draws nothing", faded, 0x00123456, 0x00010203},
        {"mode 7 draws nothing", other_mode, 0x00123456, 0x00010203},
        {"light mode writes the light plane", light_mode, 0x00123456, 0x00402010},
        {"lit only reads the light", lit_only, 0x00000000, 0x00010203},
        {"alpha below 255 blends", half, 0x00282932, 0x00010203},
    };
    for (const auto& c : cases) {
        framed_target target(4, 4, 0x00123456, 0x00010203);
        draw_bitmap(target.view(), opaque.data(), {0, 0, 4, 4}, {0, 0, 2, 2}, c.state);
        EXPECT_EQ(target.color(0, 0), c.color) << c.name;
        EXPECT_EQ(target.light(0, 0), c.light) << c.name;
    }
}

TEST(ScaledBlit, EntryChoosesByFlagsAndSizes) {
    const bitmap source = position_source(10, 10);
    framed_target plain(10, 10, 0), mirrored(10, 10, 0), empty(10, 10, 0);
    draw_bitmap(plain.view(), source.data(), {0, 0, 10, 10}, {0, 0, 10, 10}, {});
    draw_bitmap(mirrored.view(), source.data(), {0, 0, 10, 10}, {0, 0, 10, 10},
                flags(false, true, false));
    // A target rectangle of zero width must return without drawing; its scale would otherwise
    // divide by that width.
    draw_bitmap(empty.view(), source.data(), {0, 0, 0, 10}, {0, 0, 10, 10},
                flags(false, true, false));
    EXPECT_EQ(plain.color(3, 0), position_pixel(3, 0));
    EXPECT_EQ(mirrored.color(3, 0), position_pixel(3, 9));
    EXPECT_EQ(empty.color(0, 0), 0u);
}

// Stretched and mirrored far beyond its size, a source rectangle is sampled only inside itself:
// the drift of floor-divided steps never reaches the neighbouring column or row.
TEST(ScaledBlit, SamplesStayInTheSourceRectangle) {
    // Across 640 pixels a mirrored step over one source pixel is -65536 / 640 = -102.4, floored to
    // -103. Over the row that adds up to 65920, 384 more than the pixel is wide, enough to slip
    // into the next column if nothing held the sample back.
    const bitmap source = position_source(4, 4);
    const struct {
        rect<std::int32_t> from;
        render_state state;
        u32 only;
    } cases[] = {
        {{1, 1, 2, 2}, flags(true, false, false), position_pixel(1, 1)},
        {{1, 1, 2, 2}, flags(false, true, false), position_pixel(1, 1)},
        {{2, 1, 3, 2}, flags(true, true, true), position_pixel(2, 1)},
    };
    for (const auto& c : cases) {
        framed_target target(640, 480, 0);
        draw_bitmap(target.view(), source.data(), {0, 0, 640, 480}, c.from, c.state);
        for (std::int32_t y = 0; y < 480; ++y)
            for (std::int32_t x = 0; x < 640; ++x)
                ASSERT_EQ(target.color(x, y), c.only) << x << "," << y;
    }
}

// Rows and spans outside the target are cut, whatever the rectangles.
TEST(ScaledBlit, CutToTheTarget) {
    const bitmap source = position_source(8, 8);
    // The rectangles overhang different edges, go past the 16.16 range at 40000, span more than a
    // signed 32-bit width, and in the last case begin just below the nine rows.
    const rect<std::int32_t> tos[] = {{-5, -5, 20, 3},
                                      {6, -10, 30, 30},
                                      {-40000, 2, 40000, 4},
                                      {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX},
                                      {2, 9, 5, 20}};
    for (const rect<std::int32_t>& to : tos)
        for (const render_state& s :
             {flags(false, false, false), flags(true, true, false), flags(false, false, true)}) {
            framed_target target(9, 9, 0);
            draw_bitmap(target.view(), source.data(), to, {0, 0, 8, 8}, s);
            EXPECT_TRUE(target.guards_intact()) << to.x0 << "," << to.y0;
        }
    // Inside the target the cut draw shows what the whole draw shows there.
    framed_target whole(30, 30, 0), cut(9, 9, 0);
    // The scale has to come from the full 24 by 19 rectangle, not from the 6 by 7 pixels of it
    // that the small target can show; otherwise the two pictures would differ.
    draw_bitmap(whole.view(), source.data(), {3, 2, 27, 21}, {0, 0, 8, 8},
                flags(true, false, false));
    draw_bitmap(cut.view(), source.data(), {3, 2, 27, 21}, {0, 0, 8, 8}, flags(true, false, false));
    for (std::int32_t y = 0; y < 9; ++y)
        for (std::int32_t x = 0; x < 9; ++x)
            EXPECT_EQ(cut.color(x, y), whole.color(x, y)) << x << "," << y;
}

}  // namespace
}  // namespace tarvine::glimmora::software_driver
