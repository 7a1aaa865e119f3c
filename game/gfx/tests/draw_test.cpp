#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "game/gfx/display.hpp"
#include "game/gfx/draw.hpp"
#include "game/gfx/tests/canvas_picture.hpp"
#include "tarvine/glimmora/bitmap.hpp"
#include "tarvine/glimmora/color_transform.hpp"
#include "tarvine/glimmora/render_context.hpp"

namespace tarvine::corvel::display {
namespace {

using glimmora::bitmap;
using glimmora::point;

constexpr std::uint32_t clear = tarvine::testing::clear_pixel;
using tarvine::testing::first_difference;
using tarvine::testing::picture;
using tarvine::testing::placed;

// Each test draws into a bitmap of its own, which both contexts cover.
class DrawHelpers : public ::testing::Test {
protected:
    DrawHelpers() { use_target(640, 480); }
    ~DrawHelpers() override {
        window_context = {};
        canvas = {};
    }

    void use_target(std::int32_t w, std::int32_t h) {
        target_ = bitmap(w, h);
        set_contexts(glimmora::render_context(target_));
    }

    bitmap target_;
};

// A 4 by 2 image of opaque pixels that tell their position: red 0x10 + 0x20 u, green 0x40 + 0x40
// v, blue 0x0f.
std::uint32_t image_pixel(std::int32_t u, std::int32_t v) {
    return std::uint32_t(0x10 + 0x20 * u) << 16 | std::uint32_t(0x40 + 0x40 * v) << 8 | 0x0f;
}

bitmap small_image() {
    bitmap b(4, 2);
    for (std::int32_t v = 0; v < 2; ++v)
        for (std::int32_t u = 0; u < 4; ++u)
            *b.pixel({u, v}) = image_pixel(u, v);
    return b;
}

TEST_F(DrawHelpers, WholeImageUnderEveryFlagCombination) {
    const bitmap image = small_image();
    constexpr std::uint32_t background = 0x00010203;  // shows the additive draws
    for (draw_flags flags = 0; flags < 16; ++flags) {
        SCOPED_TRACE("flags " + std::to_string(flags));
        use_target(640, 480);
        fill_rect(0, 0, 640, 480, background);
        draw_bitmap(image, 10, 20, flags | 0x30);  // the unknown bits change nothing
        picture expected(640, 480, background);
        for (std::int32_t v = 0; v < 2; ++v)
            for (std::int32_t u = 0; u < 4; ++u) {
                const point p = placed(u, v, 4, 2, flags);
                expected.set(
                    10 + p.x, 20 + p.y,
                    flags & draw_additive ? image_pixel(u, v) + background : image_pixel(u, v));
            }
        EXPECT_EQ(first_difference(target_, expected), "");
    }
}

TEST_F(DrawHelpers, QuarterTurnOfA16By8ImagePutsItsTopRowDownTheRightEdge) {
    bitmap image(16, 8);
    for (std::int32_t v = 0; v < 8; ++v)
        for (std::int32_t u = 0; u < 16; ++u)
            *image.pixel({u, v}) = v == 0 ? 0x00ff0000 : 0x000000ff;
    draw_bitmap(image, 100, 50, draw_quarter_turn);
    picture expected(640, 480);
    expected.fill(100, 50, 107, 66, 0x000000ff);
    expected.fill(107, 50, 108, 66, 0x00ff0000);
    EXPECT_EQ(first_difference(target_, expected), "");
}

TEST_F(DrawHelpers, PartDrawsAtSubPixelPositions) {
    const bitmap image = small_image();
    // The destination corner and the source rectangle in 24.8; the pixel parts are dropped from
    // the offset x - src_x and from the source corners.
    const struct {
        std::int32_t x, y, src_x, src_y, width, height;
        draw_flags flags;
        point offset;                 // where image pixel (0, 0) of the drawn image would land
        std::int32_t u0, v0, u1, v1;  // the source pixels shown, in the drawn image
    } cases[] = {
        {10 * 256, 20 * 256, 0, 0, 4 * 256, 2 * 256, 0, {10, 20}, 0, 0, 4, 2},
        {10 * 256 + 200,
         20 * 256 + 13,
         256 + 100,
         0,
         2 * 256 + 50,
         2 * 256,
         0,
         {9, 20},
         1,
         0,
         3,
         2},
        // x - src_x is -266: its pixel is -2, not -1.
        {266, 5 * 256, 532, 256, 2 * 256, 256, 0, {-2, 4}, 2, 1, 4, 2},
        {30 * 256, 40 * 256 + 255, 2 * 256, 0, 255, 2 * 256, 0, {28, 40}, 2, 0, 2, 2},
        // In the turned image (2 by 4): its column 1, rows 1 to 2.
        {50 * 256, 60 * 256, 256, 256, 256, 2 * 256, draw_quarter_turn, {49, 59}, 1, 1, 2, 3},
        {50 * 256,
         60 * 256,
         256,
         0,
         3 * 256,
         256,
         draw_mirror_x | draw_mirror_y,
         {49, 60},
         1,
         0,
         4,
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + ", " + std::to_string(c.y) + " flags " +
                     std::to_string(c.flags));
        use_target(640, 480);
        draw_bitmap_subpixel_part(image, c.x, c.y, c.src_x, c.src_y, c.width, c.height, c.flags);
        picture expected(640, 480);
        for (std::int32_t v = 0; v < 2; ++v)
            for (std::int32_t u = 0; u < 4; ++u) {
                const point p = placed(u, v, 4, 2, c.flags);
                if (p.x >= c.u0 && p.x < c.u1 && p.y >= c.v0 && p.y < c.v1)
                    expected.set(c.offset.x + p.x, c.offset.y + p.y, image_pixel(u, v));
            }
        EXPECT_EQ(first_difference(target_, expected), "");
    }
}

TEST_F(DrawHelpers, WholePixelPartIsTheSubPixelPartTimes256) {
    const bitmap image = small_image();
    draw_bitmap_part(image, 7, 9, 1, 1, 2, 1, draw_mirror_x);
    picture expected(640, 480);
    // The mirrored image's row 1 from column 1: image pixels (2, 1) and (1, 1).
    expected.set(7, 9, image_pixel(2, 1));
    expected.set(8, 9, image_pixel(1, 1));
    EXPECT_EQ(first_difference(target_, expected), "");
}

TEST_F(DrawHelpers, AlphaAndColourTransform) {
    bitmap image(2, 1);
    *image.pixel({0, 0}) = 0x00c08040;
    *image.pixel({1, 0}) = 0x00ffffff;
    fill_rect(0, 0, 640, 480, 0);
    const std::uint32_t multiply = 0x00ff8000, tint = 0x00000040, add = 0x00100000;
    draw_bitmap(image, 3, 4, 0, 0x180, multiply, tint, add);  // only the low byte, 128, counts
    const glimmora::color_transform t = glimmora::make_color_transform(multiply, tint, add);
    picture expected(640, 480, 0);
    for (std::int32_t u = 0; u < 2; ++u) {
        const std::uint32_t p = t.apply(std::as_const(image).pixel({u, 0}));
        std::uint32_t halved = 0;
        for (int shift : {0, 8, 16})
            halved |= (((p >> shift) & 0xff) * 128 / 255) << shift;
        expected.set(3 + u, 4, halved);
    }
    EXPECT_EQ(first_difference(target_, expected), "");
}

TEST_F(DrawHelpers, NothingForEmptySizes) {
    const bitmap image = small_image();
    const struct {
        std::int32_t width, height;
    } sizes[] = {{0, 256}, {256, 0}, {-256, 256}, {256, -1}};
    for (const auto& s : sizes) {
        draw_bitmap_subpixel_part(image, 0, 0, 0, 0, s.width, s.height);
        fill_rect_subpixel(0, 0, s.width, s.height, 0x00ffffff);
        fill_rect(0, 0, s.width / 256, s.height / 256, 0x00ffffff);
    }
    EXPECT_EQ(first_difference(target_, picture(640, 480)), "");
}

TEST_F(DrawHelpers, Fills) {
    const struct {
        std::int32_t x, y, width, height;
        bool subpixel;
        std::int32_t x0, y0, x1, y1;
    } cases[] = {
        {5, 6, 3, 2, false, 5, 6, 8, 8},
        {-2, -2, 4, 4, false, 0, 0, 2, 2},
        {635, 475, 100, 100, false, 635, 475, 640, 480},
        // From the floor of each corner to the floor of the far corner.
        {5 * 256 + 128, 6 * 256 + 255, 256, 1, true, 5, 6, 6, 7},
        {5 * 256 + 128, 6 * 256, 100, 256, true, 5, 6, 5, 7},  // no whole column
        {-1, -1, 2, 2, true, -1, -1, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + ", " + std::to_string(c.y));
        use_target(640, 480);
        (c.subpixel ? fill_rect_subpixel : fill_rect)(c.x, c.y, c.width, c.height, 0x00abcdef);
        picture expected(640, 480);
        expected.fill(c.x0, c.y0, c.x1, c.y1, 0x00abcdef);
        EXPECT_EQ(first_difference(target_, expected), "");
    }
}

TEST_F(DrawHelpers, Outlines) {
    const struct {
        std::int32_t x, y, width, height;
        std::vector<std::array<std::int32_t, 4>> areas;
    } cases[] = {
        {10, 20, 5, 4, {{10, 20, 15, 21}, {10, 23, 15, 24}, {10, 20, 11, 24}, {14, 20, 15, 24}}},
        {10, 20, 5, 0, {{10, 19, 15, 21}}},  // rows y and y - 1, no columns
        {10, 20, 0, 3, {{10, 20, 11, 23}, {9, 20, 10, 23}}},
        {10, 20, 0, 0, {}},
        {10, 20, 1, 1, {{10, 20, 11, 21}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " by " + std::to_string(c.height));
        picture expected(640, 480);
        for (const auto& a : c.areas)
            expected.fill(a[0], a[1], a[2], a[3], 0x00123456);
        use_target(640, 480);
        draw_rect(c.x, c.y, c.width, c.height, 0x00123456);
        EXPECT_EQ(first_difference(target_, expected), "");
        use_target(640, 480);
        draw_rect_subpixel(c.x * 256, c.y * 256, c.width * 256, c.height * 256, 0x00123456);
        EXPECT_EQ(first_difference(target_, expected), "") << "in 24.8";
    }
}

TEST_F(DrawHelpers, SubPixelOutlineShiftsEachCorner) {
    draw_rect_subpixel(10 * 256 + 128, 20 * 256 + 128, 3 * 256, 2 * 256, 0x00123456);
    picture expected(640, 480);
    // Edges from (10.5, 20.5) to (13.5, 22.5): top rows 20 to 21, bottom 21 to 22, left columns
    // 10 to 11, right 12 to 13.
    expected.fill(10, 20, 13, 21, 0x00123456);
    expected.fill(10, 21, 13, 22, 0x00123456);
    expected.fill(10, 20, 11, 22, 0x00123456);
    expected.fill(12, 20, 13, 22, 0x00123456);
    EXPECT_EQ(first_difference(target_, expected), "");
}

// Positions and sizes at the ends of the 32-bit range, on a small canvas at the target's origin.
// The sums of sub-pixel values are taken in 64 bits: an area that starts near the canvas and
// reaches past 2^31 covers it, instead of wrapping round to nothing. The whole-pixel arguments
// wrap when multiplied by 256, so that a size of 2^31 - 1 is -1 and draws nothing.
TEST_F(DrawHelpers, ExtremePositionsAndSizes) {
    constexpr std::int32_t max = std::numeric_limits<std::int32_t>::max();
    constexpr std::int32_t min = std::numeric_limits<std::int32_t>::min();
    constexpr std::int32_t width = 6, height = 5;
    constexpr std::uint32_t white = 0x00ffffff;
    const struct {
        std::int32_t value;
        std::int32_t wrapped;  // the value as a whole-pixel argument: the pixel of value * 256
    } values[] = {{min, 0}, {min + 1, 1}, {-1, -1}, {0, 0}, {1, 1}, {max - 1, -2}, {max, -1}};
    const bitmap image = small_image();
    const picture nothing(width, height);
    const auto check = [&](const char* name, const auto& draw, const picture& expected) {
        SCOPED_TRACE(name);
        target_ = bitmap(width, height);
        canvas = glimmora::render_context(target_);
        draw();
        EXPECT_EQ(first_difference(target_, expected), "");
    };
    for (const auto& a : values)
        for (const auto& b : values) {
            SCOPED_TRACE(std::to_string(a.value) + ", " + std::to_string(b.value));
            const std::int32_t x = a.value, y = b.value;
            // Sub-pixel positions from -1 to 1 lie in pixels -1 and 0; a size of 2^31 - 1 from
            // any of them reaches past the canvas.
            const bool near = x >= -1 && x <= 1 && y >= -1 && y <= 1;
            picture turned(width, height), whole(width, height), filled(width, height),
                outlined(width, height);
            if (near) {
                filled.fill(0, 0, width, height, white);
                if (y >= 0)
                    outlined.fill(0, 0, width, 1, white);
                if (x >= 0)
                    outlined.fill(0, 0, 1, height, white);
            }
            for (std::int32_t v = 0; v < 2; ++v)
                for (std::int32_t u = 0; u < 4; ++u) {
                    // The part's start (y, x) lands on (x, y): a pixel back along an axis where
                    // the difference is negative.
                    const point p = placed(u, v, 4, 2, draw_quarter_turn);
                    if (near)
                        turned.set(p.x - (x < y), p.y - (y < x), image_pixel(u, v));
                    whole.set(a.wrapped + u, b.wrapped + v, image_pixel(u, v));
                }
            check(
                "turned sub-pixel part",
                [&] { draw_bitmap_subpixel_part(image, x, y, y, x, max, max, draw_quarter_turn); },
                turned);
            check(
                "part", [&] { draw_bitmap_part(image, x, y, y, x, max, max); }, nothing);
            check(
                "whole image", [&] { draw_bitmap(image, x, y); }, whole);
            check(
                "fill", [&] { fill_rect(x, y, max, max, white); }, nothing);
            check(
                "sub-pixel fill", [&] { fill_rect_subpixel(x, y, max, max, white); }, filled);
            check(
                "outline", [&] { draw_rect(x, y, max, max, white); }, nothing);
            check(
                "sub-pixel outline", [&] { draw_rect_subpixel(x, y, max, max, white); }, outlined);
        }
}

TEST_F(DrawHelpers, WholePixelArgumentsWrapAsTimes256) {
    // 2^23 pixels is 2^31 in 24.8, which wraps to a negative width: nothing is filled.
    fill_rect(0, 0, 1 << 23, 10, 0x00ffffff);
    EXPECT_EQ(first_difference(target_, picture(640, 480)), "");
    // 2^24 + 5 pixels is 2^32 + 1280 in 24.8, which wraps to 1280: pixel 5.
    fill_rect((1 << 24) + 5, 0, 1, 1, 0x00ffffff);
    picture expected(640, 480);
    expected.set(5, 0, 0x00ffffff);
    EXPECT_EQ(first_difference(target_, expected), "");
}

TEST_F(DrawHelpers, CanvasIsPlacedInALargerTarget) {
    use_target(1300, 980);  // factor 2, centred at (10, 10)
    fill_rect(0, 0, 1, 1, 0x00ff0000);
    fill_rect(639, 479, 5, 5, 0x0000ff00);  // cut at the canvas's edge
    fill_rect(-1, -1, 1, 1, 0x000000ff);    // outside the canvas: nothing
    picture expected(1300, 980);
    expected.fill(10, 10, 12, 12, 0x00ff0000);
    expected.fill(1288, 968, 1290, 970, 0x0000ff00);
    EXPECT_EQ(first_difference(target_, expected), "");
    window_context.fill(0x000000ff, glimmora::draw_mode::over);
    EXPECT_EQ(std::as_const(target_).pixel({0, 0}),
              0x000000ffu);  // the window context is the whole target
}

TEST(MakeOutline, TwoRingsAroundTheVisiblePixels) {
    bitmap image(2, 2);
    for (std::int32_t y = 0; y < 2; ++y)
        for (std::int32_t x = 0; x < 2; ++x)
            *image.pixel({x, y}) = 0xff000000;
    *image.pixel({0, 0}) = 0x00102030;
    *image.pixel({1, 1}) = 0xfe000000;  // a transparency below 255 counts as visible
    const bitmap outline = make_outline(image, {0x00aa0000, 0x0000bb00});
    ASSERT_EQ(outline.size(), (point{6, 6}));
    // '0' the first ring, '1' the second; the image's own pixels ('*') end transparent.
    const char* const rows[] = {
        "..1...",  //
        ".101..",  //
        "10*01.",  //
        ".10*01",  //
        "..101.",  //
        "...1..",
    };
    picture expected(6, 6);
    for (std::int32_t y = 0; y < 6; ++y)
        for (std::int32_t x = 0; x < 6; ++x)
            if (rows[y][x] == '0' || rows[y][x] == '1')
                expected.set(x, y, rows[y][x] == '0' ? 0x00aa0000 : 0x0000bb00);
    EXPECT_EQ(first_difference(outline, expected), "");

    const bitmap none = make_outline(image, {});
    ASSERT_EQ(none.size(), (point{2, 2}));
    EXPECT_EQ(first_difference(none, picture(2, 2)), "");
}

}  // namespace
}  // namespace tarvine::corvel::display
