// Drawing into bitmaps: every draw reaches the software routines with the bitmap's planes.

#include <cstdint>
#include <functional>
#include <limits>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "tarvine/glimmora/bitmap.hpp"
#include "tarvine/glimmora/bitmap_data.hpp"
#include "tarvine/glimmora/software/pixel_rules.hpp"
#include "tarvine/glimmora/tests/bitmap_test_support.hpp"

namespace tarvine::glimmora {
namespace {

using testing::bitmap_of;
using testing::lights_of;
using testing::pixels_of;

// One whole pixel in 16.16.
constexpr std::int32_t fixed_one = 65536;

// Gives the corners clockwise from the top left, with source positions running from (0, 0) to (u1,
// v1). Halves are exact in 16.16: 0.5 becomes 32768.
fixed_quad quad_over(float x0, float y0, float x1, float y1, float u1, float v1) {
    const auto f = [](float v) { return static_cast<std::int32_t>(v * fixed_one); };
    return {{{f(x0), f(y0), 0, 0},
             {f(x1), f(y0), f(u1), 0},
             {f(x1), f(y1), f(u1), f(v1)},
             {f(x0), f(y1), 0, f(v1)}}};
}

// An opaque picture with light values, w x h.
bitmap lit_picture(std::int32_t w, std::int32_t h) {
    bitmap b(w, h);
    // The steps carry from one channel into the next in larger pictures but never reach the top
    // byte: the 12 x 10 picture adds at most 119 * 0x010203. All its pixels thus stay opaque and
    // differ from each other. The light values depend on x * y, so row 0 and column 0 are uniform.
    for (std::int32_t y = 0; y < h; ++y)
        for (std::int32_t x = 0; x < w; ++x) {
            *b.pixel({x, y}) = 0x00102030u + 0x00010203u * std::uint32_t(x + w * y);
            *b.light({x, y}) = 0x00403020u + 0x00030201u * std::uint32_t(x * y);
        }
    return b;
}

// A bitmap that was never written reads as fully transparent, so drawing it changes nothing, in
// any mode and through any family: one to one, scaled, turned and as four corners.
TEST(BitmapDrawing, ANeverWrittenBitmapChangesNothing) {
    const bitmap unwritten(4, 4);
    // Scanned before its colour plane exists, as a driver may ask before the first draw.
    EXPECT_FALSE(unwritten.is_opaque());
    const bitmap original = lit_picture(6, 6);
    // Each entry makes one draw into the target it is given. The first keeps the 4 x 4 size, the
    // second stretches it to 6 x 6, the third turns it, and the last two go through the quad
    // calls.
    const std::function<void(bitmap&, const render_state&)> draws[] = {
        [&](bitmap& t, const render_state& s) {
            t.draw(unwritten, rect<int>{1, 1, 5, 5}, rect<int>{0, 0, 4, 4}, s);
        },
        [&](bitmap& t, const render_state& s) {
            t.draw(unwritten, rect<int>{0, 0, 6, 6}, rect<int>{0, 0, 4, 4}, s);
        },
        [&](bitmap& t, render_state s) {
            // The state is taken by value here, so the turn does not leak into the caller's state.
            s.swap_xy = s.mirror_x = true;
            t.draw(unwritten, rect<int>{1, 1, 5, 5}, rect<int>{0, 0, 4, 4}, s);
        },
        [&](bitmap& t, const render_state& s) {
            t.draw_quad(quad_over(0.5f, 0, 6, 5.5f, 4, 4), &unwritten, s);
        },
        [&](bitmap& t, const render_state& s) {
            t.draw_quad_clipped(quad_over(0, 0, 6, 6, 4, 4), &unwritten, s, {1, 1, 5, 5});
        },
    };
    for (int mode = 0; mode <= 6; ++mode)
        for (std::size_t i = 0; i < std::size(draws); ++i) {
            SCOPED_TRACE(::testing::PrintToString(mode) + ", draw " + ::testing::PrintToString(i));
            render_state state;
            state.mode = static_cast<draw_mode>(mode);
            // Shares its data with the original until the draw detaches it.
            bitmap target = original;
            draws[i](target, state);
            // The draw must detach the target even though no pixel changes. If the data were still
            // shared, the two comparisons below would compare a plane with itself and prove
            // nothing.
            EXPECT_FALSE(&target.data() == &original.data());
            EXPECT_EQ(pixels_of(target), pixels_of(original));
            EXPECT_EQ(lights_of(target), lights_of(original));
        }
}

// A bitmap drawn into itself reads what the draw has already written, pixel by pixel, rows top
// to bottom and each left to right.
TEST(BitmapDrawing, ABitmapDrawnIntoItselfGivesTheOnePixelAtATimeResult) {
    // The moves differ in whether a pixel is written before or after it is read as source. Moving
    // right or down overwrites pixels still to be read; moving left writes only those already
    // read.
    const struct {
        const char* name;
        rect<int> destination, source;
    } cases[] = {
        {"one to the right", {1, 0, 9, 3}, {0, 0, 8, 3}},
        {"one to the left", {0, 0, 8, 3}, {1, 0, 9, 3}},
        {"one down", {0, 1, 9, 3}, {0, 0, 9, 2}},
        {"diagonal", {2, 1, 9, 3}, {0, 0, 7, 2}},
    };
    std::vector<std::uint32_t> pixels;
    // Every third pixel is translucent and the others are opaque, so the result depends both on
    // plain replacement and on blending with what the target held.
    for (std::uint32_t i = 0; i < 27; ++i)
        pixels.push_back(i % 3 == 0 ? 0x80402010u + i : 0x00010203u * (i + 1));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bitmap b = bitmap_of(9, 3, pixels);
        std::vector<std::uint32_t> expected = pixels;
        const std::int32_t dx = c.destination.x0 - c.source.x0, dy = c.destination.y0 - c.source.y0;
        // The model reads and writes the same vector. In the case one to the right, column 0 is
        // blended into column 1, and that new value is then the source for column 2. A model
        // reading from an untouched copy would give a different picture.
        for (std::int32_t y = c.source.y0; y < c.source.y1; ++y)
            for (std::int32_t x = c.source.x0; x < c.source.x1; ++x) {
                std::uint32_t& d = expected[std::size_t((y + dy) * 9 + x + dx)];
                d = software_driver::rules::over::apply(d, expected[std::size_t(y * 9 + x)]);
            }
        b.draw(b, c.destination, c.source, render_state());
        EXPECT_EQ(pixels_of(b), expected);
    }
}

// Draws the same quad with and without a clip. Inside the clip the two results must agree exactly,
// so clipping may not shift the sampling; outside it the target must keep its original pixels and
// light.
TEST(BitmapDrawing, AClippedQuadLeavesEverythingOutsideTheClip) {
    const bitmap source = lit_picture(5, 4);
    const bitmap original = lit_picture(12, 10);
    // The corners are (0.5, 1), (11, 0), (12, 9) and (0, 10), so no side is level or upright.
    const fixed_quad skewed{{{fixed_one / 2, fixed_one, 0, 0},
                             {11 * fixed_one, 0, 5 * fixed_one, 0},
                             {12 * fixed_one, 9 * fixed_one, 5 * fixed_one, 4 * fixed_one},
                             {0, 10 * fixed_one, 0, 4 * fixed_one}}};
    // Lies wholly inside the quad, which therefore reaches past the clip on all four sides.
    const rect<int> clip{3, 2, 9, 7};
    for (const bitmap* quad_source : {&source, static_cast<const bitmap*>(nullptr)})
        for (const int mode : {0, 6}) {
            SCOPED_TRACE(::testing::PrintToString(quad_source != nullptr) + " mode " +
                         ::testing::PrintToString(mode));
            render_state state;
            state.mode = static_cast<draw_mode>(mode);
            state.set_color_transform(make_color_transform(0x0080ff40, 0, 0));
            bitmap whole = original, clipped = original;
            whole.draw_quad(skewed, quad_source, state);
            clipped.draw_quad_clipped(skewed, quad_source, state, clip);
            // Rules out a draw that does nothing, which would pass the comparisons below. A change
            // in either plane is enough, since a mode may write light instead of colour.
            EXPECT_TRUE(pixels_of(whole) != pixels_of(original) ||
                        lights_of(whole) != lights_of(original));
            for (std::int32_t y = 0; y < 10; ++y)
                for (std::int32_t x = 0; x < 12; ++x) {
                    // The clip is half open: columns 3 to 8 and rows 2 to 6 belong to it.
                    const bool inside = x >= clip.x0 && x < clip.x1 && y >= clip.y0 && y < clip.y1;
                    const bitmap& expected = inside ? whole : original;
                    // as_const selects the reading form, which returns a value; the other form
                    // gives access for writing.
                    EXPECT_EQ(std::as_const(clipped).pixel({x, y}), expected.pixel({x, y}))
                        << x << ", " << y;
                    EXPECT_EQ(std::as_const(clipped).light({x, y}), expected.light({x, y}))
                        << x << ", " << y;
                }
        }
}

TEST(BitmapDrawing, RectanglesAreTruncatedTowardZero) {
    const bitmap source = lit_picture(4, 4);
    const struct {
        const char* name;
        rect<float> area;
        rect<int> truncated;
    } cases[] = {
        {"fractions", {0.9f, 1.5f, 2.99f, 3.2f}, {0, 1, 2, 3}},
        {"negative fractions", {-0.9f, -1.5f, 2.5f, 2.5f}, {0, -1, 2, 2}},
        {"past the int range",
         {-1e12f, 1.0f, 1e12f, 2.0f},
         {std::numeric_limits<int>::min(), 1, std::numeric_limits<int>::max(), 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // New for each case, so both start fully transparent and the draw lands on top of the
        // fill.
        bitmap by_float(6, 5), by_int(6, 5);
        by_float.fill(0x00ff0000, c.area, render_state());
        by_int.fill(0x00ff0000, c.truncated);
        EXPECT_EQ(pixels_of(by_float), pixels_of(by_int));

        // The source area is cut to {0, 0, 2, 2}. The first case has a 2 x 2 destination and keeps
        // that size; the other two stretch it.
        by_float.draw(source, c.area, rect<float>{0.5f, 0.5f, 2.7f, 2.7f}, render_state());
        by_int.draw(source, c.truncated, rect<int>{0, 0, 2, 2}, render_state());
        EXPECT_EQ(pixels_of(by_float), pixels_of(by_int));
    }

    // Not a number draws nothing.
    bitmap target = lit_picture(3, 3);
    // One side that is not a number is enough to drop the fill, though the other three are valid.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    target.fill(0x00ffffff, rect<float>{nan, 0, 3, 3}, render_state());
    EXPECT_EQ(pixels_of(target), pixels_of(lit_picture(3, 3)));

    // Without an area the whole bitmap is filled.
    bitmap whole(2, 2);
    whole.fill(0x00123456, std::optional<rect<float>>(), render_state());
    EXPECT_EQ(pixels_of(whole), std::vector<std::uint32_t>(4, 0x00123456));
}

}  // namespace
}  // namespace tarvine::glimmora
