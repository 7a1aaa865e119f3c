/*
 * Draws textured and plain polygons into small targets and checks which pixels change and what
 * they show. Fixed cases settle coverage, sampling direction, clipping and the choice of drawing
 * rule; random cases compare two ways of drawing that must agree to the last bit. Targets start
 * from a known background, and a pixel counts as drawn when its colour differs from it. Corners
 * carry a target position and a source position, both in 16.16 fixed point, and a null source
 * means a plain colour draw.
 */
#include "tarvine/glimmora/software/polygon.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>
#include <random>
#include <vector>

#include "tarvine/glimmora/software/pixel_rules.hpp"
#include "tarvine/glimmora/software/tests/draw_fixture.hpp"

namespace tarvine::glimmora::software_driver {
namespace {

using namespace testing;
using u32 = std::uint32_t;
using rows = std::map<std::int32_t, std::vector<std::int32_t>>;  // row -> columns drawn

// Coverage is judged by a change from this colour, so a source used to test coverage must not
// contain it.
constexpr u32 background = 0x00123456;

// The columns of each row whose colour changed.
rows covered(framed_target& t) {
    // A row in which nothing was drawn gets no entry at all, so expected maps must leave such rows
    // out instead of listing them as empty.
    rows drawn;
    for (std::int32_t y = 0; y < t.height(); ++y)
        for (std::int32_t x = 0; x < t.width(); ++x)
            if (t.color(x, y) != background)
                drawn[y].push_back(x);
    return drawn;
}

// Both ends are included: columns(2, 5) is 2, 3, 4, 5. A last column below the first gives an
// empty list.
std::vector<std::int32_t> columns(std::int32_t first, std::int32_t last) {
    std::vector<std::int32_t> c;
    for (std::int32_t x = first; x <= last; ++x)
        c.push_back(x);
    return c;
}

void draw(framed_target& t, const std::vector<quad_corner>& corners, pixel_source* source,
          const render_state& state = {}) {
    const pixel_target v = t.view();
    draw_polygon(v.color, v.light, v.pitch, source, state, corners.data(),
                 static_cast<int>(corners.size()));
}

// The clip rectangle is half open: x0 and y0 are drawn, x1 and y1 are not.
void draw_clipped(framed_target& t, const std::vector<quad_corner>& corners, pixel_source* source,
                  const rect<std::int32_t>& clip, const render_state& state = {}) {
    const pixel_target v = t.view();
    draw_polygon_clipped(v.color, v.light, v.pitch, source, state, corners.data(),
                         static_cast<int>(corners.size()), clip);
}

// Covers columns 2 to 5 of rows 3 and 4, and its 4 x 2 source area matches that size, so each
// target pixel takes exactly one source pixel.
const std::vector<quad_corner> rectangle{corner(2, 3, 0, 0), corner(6, 3, 4, 0), corner(6, 5, 4, 2),
                                         corner(2, 5, 0, 2)};

TEST(FourPointDraw, RectangleLandsPixelForPixel) {
    const bitmap source = position_source(4, 2);
    // The same outline walked the other way round; the winding must not matter.
    std::vector<quad_corner> reversed(rectangle.rbegin(), rectangle.rend());
    std::vector<quad_corner> shifted = rectangle;
    for (quad_corner& c : shifted) {
        // 0x8000 is half a pixel. The edges move to 2.5 and 6.5 across and to 3.5 and 5.5 down,
        // which still selects columns 2 to 5 and rows 3 and 4.
        c.x += 0x8000;
        c.y += 0x8000;
    }
    for (const auto& corners : {rectangle, reversed, shifted}) {
        framed_target t(10, 8, background);
        draw(t, corners, &source.data());
        EXPECT_EQ(covered(t), (rows{{3, columns(2, 5)}, {4, columns(2, 5)}}));
        for (std::int32_t y = 3; y < 5; ++y)
            for (std::int32_t x = 2; x < 6; ++x)
                EXPECT_EQ(t.color(x, y), position_pixel(x - 2, y - 3));
    }
    // With u running from 4 on the left to 0 on the right the samples run backwards.
    std::vector<quad_corner> mirrored = rectangle;
    std::swap(mirrored[0].u, mirrored[1].u);
    std::swap(mirrored[2].u, mirrored[3].u);
    framed_target t(10, 8, background);
    draw(t, mirrored, &source.data());
    for (std::int32_t x = 2; x < 6; ++x)
        EXPECT_EQ(t.color(x, 4), position_pixel(5 - x, 1));
}

TEST(FourPointDraw, Coverage) {
    const std::vector<quad_corner> diamond{corner(4, 0), corner(8, 4), corner(4, 8), corner(0, 4)};
    // The area left of the diagonal from (0, 0) to (8, 8). In the middle of row r the diagonal is
    // at r + 0.5, which cuts off to r, so columns 0 to r - 1 are drawn and row 0 has none. The
    // quadrilateral with crossing edges expects this shape too, with nothing right of the
    // diagonal.
    rows triangle;
    for (std::int32_t r = 1; r < 8; ++r)
        triangle[r] = columns(0, r - 1);
    const struct {
        const char* name;
        std::vector<quad_corner> corners;
        // Corners count by the whole row they lie in. A corner at 1 - 1/65536 belongs to row 0, so
        // that row is drawn, and its sloping edge, halfway between 4 and 0, starts it at column 2.
        // Corners between 2 and 2.9 all share row 2, so no row is drawn.
        rows expected;
    } cases[] = {
        {"diamond",
         diamond,
         {{0, {3}},
          {1, columns(2, 4)},
          {2, columns(1, 5)},
          {3, columns(0, 6)},
          {4, columns(0, 6)},
          {5, columns(1, 5)},
          {6, columns(2, 4)},
          {7, {3}}}},
        {"repeated corner", {corner(0, 0), corner(8, 8), corner(0, 8), corner(0, 8)}, triangle},
        {"crossing edges", {corner(0, 0), corner(8, 8), corner(8, 0), corner(0, 8)}, triangle},
        {"corner just above a row",
         {corner(0, 1), corner(4, 1 - 1.0 / 65536), corner(4, 3), corner(0, 3)},
         {{0, columns(2, 3)}, {1, columns(0, 3)}, {2, columns(0, 3)}}},
        {"one row", {corner(0, 2.2), corner(8, 2.9), corner(8, 2.5), corner(0, 2)}, {}},
        {"two corners", {corner(0, 0), corner(8, 8)}, {}},
    };
    for (const auto& c : cases) {
        framed_target t(10, 10, background);
        // A plain draw in the default state writes 0x00ffffff, so every covered pixel differs from
        // the background.
        draw(t, c.corners, nullptr);
        EXPECT_EQ(covered(t), c.expected) << c.name;
    }
}

TEST(FourPointDraw, KindsByStateAndSource) {
    const bitmap opaque = bitmap_of(1, 1, {0x00402010});
    // Two pixels wide, but the draw below spans u from 0 to 1 and reads only the first, invisible
    // one.
    const bitmap keyed = bitmap_of(2, 1, {0xff000000, 0x00402010});
    const bitmap translucent = bitmap_of(1, 1, {0x80201008});
    render_state half;
    // The plain colour becomes 0x7f808080, and drawn over the background its red is 0x80 + 0x12 *
    // 127 / 255 = 128 + 8 = 0x88.
    half.alpha = 128;
    render_state lit_only;
    // Transform 0 applies where there is no light. Zeroing it leaves only the lit part, which is
    // black in this unlit target: a copy writes black, and a subtraction takes nothing away.
    lit_only.set_color_transform(0, make_color_transform(0, 0, 0));
    render_state lit_only_subtract = lit_only;
    lit_only_subtract.mode = draw_mode::subtract;
    render_state other;
    // One past the last mode that draws; it must leave the target alone instead of falling back to
    // another mode.
    other.mode = static_cast<draw_mode>(7);
    const struct {
        const char* name;
        pixel_source* source;
        render_state state;
        u32 expected;  // pixel (0, 0) after drawing onto background under light 0
    } cases[] = {
        {"colour, alpha 255: copy", nullptr, {}, 0x00ffffff},
        {"colour, alpha 128: over", nullptr, half, 0x008899aa},
        {"opaque: copy", &opaque.data(), {}, 0x00402010},
        {"keyed: key leaves the target", &keyed.data(), {}, background},
        {"translucent: over", &translucent.data(), {}, 0x00292a33},
        {"lit only, dark: black", &opaque.data(), lit_only, 0x00000000},
        {"subtract of black in the dark", &opaque.data(), lit_only_subtract, background},
        {"mode 7", &opaque.data(), other, background},
    };
    for (const auto& c : cases) {
        framed_target t(1, 1, background);
        draw(t, {corner(0, 0, 0, 0), corner(1, 0, 1, 0), corner(1, 1, 1, 1), corner(0, 1, 0, 1)},
             c.source, c.state);
        EXPECT_EQ(t.color(0, 0), c.expected) << c.name;
        // None of these modes may write the light plane, whatever they do to the colours.
        EXPECT_EQ(t.light(0, 0), 0u) << c.name;
    }
}

TEST(ClippedFourPointDraw, Clips) {
    const bitmap source = position_source(4, 2);
    std::vector<quad_corner> mirrored = rectangle;
    std::swap(mirrored[0].u, mirrored[1].u);
    std::swap(mirrored[2].u, mirrored[3].u);
    // Clipping must not restart the sampling at the clip edge. With the left side cut at column 3,
    // the mirrored rectangle begins with source column 2, because column 3 of the source belonged
    // to the pixel that was cut off.
    const struct {
        const char* name;
        std::vector<quad_corner> corners;
        rect<std::int32_t> clip;
        std::map<std::pair<int, int>, u32> expected;  // every pixel drawn and what it shows
    } cases[] = {
        {"inside",
         rectangle,
         {3, 4, 5, 10},
         {{{3, 4}, position_pixel(1, 1)}, {{4, 4}, position_pixel(2, 1)}}},
        {"mirrored",
         mirrored,
         {3, 0, 16, 16},
         {{{3, 3}, position_pixel(2, 0)},
          {{4, 3}, position_pixel(1, 0)},
          {{5, 3}, position_pixel(0, 0)},
          {{3, 4}, position_pixel(2, 1)},
          {{4, 4}, position_pixel(1, 1)},
          {{5, 4}, position_pixel(0, 1)}}},
    };
    for (const auto& c : cases) {
        framed_target t(16, 16, background);
        draw_clipped(t, c.corners, &source.data(), c.clip);
        // Collecting the whole target, not just the expected pixels, also catches anything drawn
        // outside the clip rectangle.
        std::map<std::pair<int, int>, u32> drawn;
        for (std::int32_t y = 0; y < 16; ++y)
            for (std::int32_t x = 0; x < 16; ++x)
                if (t.color(x, y) != background)
                    drawn[{x, y}] = t.color(x, y);
        EXPECT_EQ(drawn, c.expected) << c.name;
    }

    const std::vector<quad_corner> diamond{corner(4, 0), corner(8, 4), corner(4, 8), corner(0, 4)};
    // The last three clips select nothing: one without height, one below the diamond's last row 7,
    // and one without width.
    const struct {
        rect<std::int32_t> clip;
        rows expected;
    } diamond_cases[] = {
        {{0, 2, 8, 6},
         {{2, columns(1, 5)}, {3, columns(0, 6)}, {4, columns(0, 6)}, {5, columns(1, 5)}}},
        {{2, 2, 5, 6},
         {{2, columns(2, 4)}, {3, columns(2, 4)}, {4, columns(2, 4)}, {5, columns(2, 4)}}},
        {{0, 0, 8, 0}, {}},
        {{0, 8, 8, 10}, {}},
        {{5, 0, 5, 8}, {}},
    };
    for (const auto& c : diamond_cases) {
        framed_target t(10, 10, background);
        draw_clipped(t, diamond, nullptr, c.clip);
        EXPECT_EQ(covered(t), c.expected) << c.clip.x0 << "," << c.clip.y0;
    }
}

// A random render state: any mode 0 to 6, alpha, transforms equal, different or all zero.
render_state random_state(std::mt19937& rng) {
    render_state s;
    s.mode = static_cast<draw_mode>(rng() % 7);
    // Two times in three alpha is 255, so the rules for undimmed sources come up often beside
    // those for faded ones.
    s.alpha = rng() % 3 == 0 ? static_cast<std::uint8_t>(rng()) : 255;
    auto transform = [&] {
        switch (rng() % 4) {
            case 0:
                return color_transform{};
            case 1:
                return make_color_transform(0, 0, 0);
            default:
                return make_color_transform(rng(), rng(), rng() & 0x3f3f3f);
        }
    };
    s.set_color_transform(0, transform());
    // Half the time the second transform copies the first, because equal and different transforms
    // lead to different drawing rules.
    s.set_color_transform(1, rng() % 2 ? s.color_transform(0) : transform());
    return s;
}

bitmap random_source(std::mt19937& rng, std::int32_t width, std::int32_t height) {
    std::vector<u32> pixels(std::size_t(width) * height);
    // Chosen once for the whole picture: 0 makes it opaque, 1 mixes opaque and invisible pixels,
    // and 2 allows every opacity. Choosing per pixel would make almost every picture translucent
    // and leave the copying rules nearly untested.
    const int pixel_class = static_cast<int>(rng() % 3);
    for (u32& p : pixels) {
        const u32 opacity = pixel_class == 0   ? 255
                            : pixel_class == 1 ? (rng() % 2) * 255
                                               : rng() % 256;
        p = scale_color(rng() & 0xffffff, opacity);  // premultiplied
    }
    return bitmap_of(width, height, pixels);
}

// A convex quadrilateral inside a width x height area: four points of an ellipse in order of
// angle, either way round, with source positions anywhere in a source of the given size.
std::vector<quad_corner> random_convex(std::mt19937& rng, double width, double height,
                                       double source_width, double source_height) {
    std::uniform_real_distribution<double> unit(0, 1);
    const double cx = width * (0.3 + 0.4 * unit(rng)), cy = height * (0.3 + 0.4 * unit(rng));
    // Each radius stays below the distance from the centre to the nearer side, which keeps the
    // points inside the area. With width 40 and a centre at 28, the radius is under 12 and x under
    // 40.
    const double rx = std::min(cx, width - cx) * unit(rng),
                 ry = std::min(cy, height - cy) * unit(rng);
    std::vector<double> angles(4);
    for (double& a : angles)
        a = 2 * std::numbers::pi * unit(rng);
    // Joining points of an ellipse in order of angle gives a convex outline; unsorted, the edges
    // could cross.
    std::sort(angles.begin(), angles.end());
    if (rng() % 2)
        std::reverse(angles.begin(), angles.end());
    std::vector<quad_corner> corners;
    for (const double a : angles)
        corners.push_back(corner(cx + rx * std::cos(a), cy + ry * std::sin(a),
                                 source_width * unit(rng), source_height * unit(rng)));
    return corners;
}

// Inside any clip rectangle a clipped draw gives each pixel what the whole draw gives it, in
// both planes; outside it nothing changes.
TEST(ClippedFourPointDraw, InsideEqualsTheWholeDraw) {
    // The fixed seed repeats the same rounds on every run, so the round number in a failure
    // message is enough to find the case again.
    std::mt19937 rng(107);
    for (int round = 0; round < 600; ++round) {
        const bitmap picture = random_source(rng, 1 + rng() % 9, 1 + rng() % 9);
        bitmap_data& source = picture.data();
        const render_state state = random_state(rng);
        const auto corners = random_convex(rng, 40, 30, source.width(), source.height());
        const bool textured = rng() % 4 != 0;
        // All three start with identical pixels. One takes the unclipped draw, one the clipped
        // draw, and the third is never drawn on, serving as the reference outside the clip.
        framed_target whole(40, 30, background, 0x00804020), clipped = whole, untouched = whole;
        for (std::int32_t y = 0; y < 30; ++y)
            for (std::int32_t x = 0; x < 40; ++x) {
                const u32 p = scale_color(rng() & 0xffffff, rng() % 256);
                whole.color(x, y) = clipped.color(x, y) = untouched.color(x, y) = p;
                // About a third of the pixels get no light at all, so fully unlit pixels occur
                // beside partly lit ones in the same row.
                whole.light(x, y) = clipped.light(x, y) = untouched.light(x, y) =
                    rng() % 3 ? rng() & 0xffffff : 0;
            }
        // The remainders 40 and 30 are allowed so that a clip can reach the far edges of the
        // target. Two equal values make an empty clip, in which case nothing may change.
        std::int32_t x0 = rng() % 41, x1 = rng() % 41, y0 = rng() % 31, y1 = rng() % 31;
        const rect<std::int32_t> clip{std::min(x0, x1), std::min(y0, y1), std::max(x0, x1),
                                      std::max(y0, y1)};
        draw(whole, corners, textured ? &source : nullptr, state);
        draw_clipped(clipped, corners, textured ? &source : nullptr, clip, state);
        for (std::int32_t y = 0; y < 30; ++y)
            for (std::int32_t x = 0; x < 40; ++x) {
                const bool inside = x >= clip.x0 && x < clip.x1 && y >= clip.y0 && y < clip.y1;
                framed_target& reference = inside ? whole : untouched;
                ASSERT_EQ(clipped.color(x, y), reference.color(x, y))
                    << "round " << round << " at " << x << "," << y;
                ASSERT_EQ(clipped.light(x, y), reference.light(x, y))
                    << "round " << round << " at " << x << "," << y;
            }
    }
}

// Rectangles (whole rows of one span) are drawn by bands; the same rectangle with a repeated
// corner takes the walk, and both give the same pixels, clipped or not.
TEST(FourPointDraw, RectanglesEqualTheWalk) {
    std::mt19937 rng(106);
    std::uniform_real_distribution<double> unit(0, 1);
    for (int round = 0; round < 400; ++round) {
        const bitmap picture = random_source(rng, 1 + rng() % 9, 1 + rng() % 9);
        bitmap_data& source = picture.data();
        const render_state state = random_state(rng);
        // Corners run from -5 to 35 across and from -5 to 25 down, past every side of the 30 x 20
        // target, so these draws need the clipped call. The two ends come in either order, which
        // also yields flipped rectangles.
        const double x0 = 40 * unit(rng) - 5, x1 = 40 * unit(rng) - 5;
        const double y0 = 30 * unit(rng) - 5, y1 = 30 * unit(rng) - 5;
        const double u0 = source.width() * unit(rng), u1 = source.width() * unit(rng);
        const double v0 = source.height() * unit(rng), v1 = source.height() * unit(rng);
        std::vector<quad_corner> four{corner(x0, y0, u0, v0), corner(x1, y0, u1, v0),
                                      corner(x1, y1, u1, v1), corner(x0, y1, u0, v1)};
        // Any of the four corners may come first, so recognising a rectangle must not depend on
        // where the list starts.
        std::rotate(four.begin(), four.begin() + rng() % 4, four.end());
        std::vector<quad_corner> five = four;
        const std::size_t repeated = rng() % 4;
        // The copy goes right beside its original and adds only an edge of no length, so the
        // outline stays the same.
        five.insert(five.begin() + repeated, four[repeated]);
        // Left and top vary from 0 to 9, while right and bottom stay at the target's size, keeping
        // every write inside the planes.
        const rect<std::int32_t> clip{static_cast<std::int32_t>(rng() % 10),
                                      static_cast<std::int32_t>(rng() % 10), 30, 20};
        framed_target band(30, 20, background, 0x00804020), walk = band;
        draw_clipped(band, four, &source, clip, state);
        draw_clipped(walk, five, &source, clip, state);
        ASSERT_EQ(band.color_plane(), walk.color_plane()) << "round " << round;
        ASSERT_EQ(band.light_plane(), walk.light_plane()) << "round " << round;
    }
}

// Stretched upside down over 480 rows, a one-row source is read in its row only: the steps'
// drift would reach row -1 on the last rows (outside the pixels, as the sanitizers would
// report).
TEST(FourPointDraw, SamplesStayInTheSource) {
    const bitmap one_row = bitmap_of(3, 1, {0x00010101, 0x00020202, 0x00030303});
    framed_target t(3, 480, background);
    // One source row spread over 480 target rows is -65536 / 480 = -136.53 per row, which rounds
    // down to -137. After 480 such steps the position is 224 / 65536 of a row too far, enough to
    // pass the top of the source.
    draw(t, {corner(0, 0, 0, 1), corner(3, 0, 3, 1), corner(3, 480, 3, 0), corner(0, 480, 0, 0)},
         &one_row.data());
    draw(t,
         {corner(0, 0, 3, 1), corner(0, 480, 3, 0), corner(3, 480, 0, 0), corner(3, 0, 0, 1),
          corner(3, 0, 0, 1)},
         &one_row.data());  // mirrored too, through the walk
    // The second draw covers the same pixels as the first, so these are its mirrored colours:
    // column 0 shows 0x00030303 and column 2 shows 0x00010101.
    for (std::int32_t y = 0; y < 480; ++y)
        for (std::int32_t x = 0; x < 3; ++x)
            ASSERT_EQ(t.color(x, y), 0x00030303 - 0x00010101 * x) << x << "," << y;
}

}  // namespace
}  // namespace tarvine::glimmora::software_driver
