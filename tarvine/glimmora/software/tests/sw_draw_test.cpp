#include "tarvine/glimmora/software/sw_draw.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <vector>

#include "tarvine/glimmora/software/tests/draw_fixture.hpp"

namespace tarvine::glimmora::software_driver {
namespace {

using namespace testing;
using u32 = std::uint32_t;

std::int32_t any_coordinate(std::mt19937& rng) {
    switch (rng() % 4) {
        case 0:
            return static_cast<std::int32_t>(rng() % 65535) - 32767;  // anywhere 16.16 reaches
        case 1:
            return rng() % 2 ? 32767 : -32767;
        default:
            return static_cast<std::int32_t>(rng() % 40) - 12;  // around a 16 x 12 target
    }
}

rect<std::int32_t> any_rect(std::mt19937& rng) {
    return {any_coordinate(rng), any_coordinate(rng), any_coordinate(rng), any_coordinate(rng)};
}

render_state any_state(std::mt19937& rng) {
    render_state s;
    s.mode = static_cast<draw_mode>(rng() % 8);
    s.alpha = static_cast<std::uint8_t>(rng() % 2 ? 255 : rng());
    s.set_color_transform(0, rng() % 3 ? color_transform{} : make_color_transform(0, 0, 0));
    s.set_color_transform(1, rng() % 2 ? s.color_transform(0) : make_color_transform(rng(), 0, 0));
    s.mirror_x = rng() % 2;
    s.mirror_y = rng() % 2;
    s.swap_xy = rng() % 4 == 0;
    return s;
}

// Every entry point keeps to its target and its source whatever it is given: rectangles and
// corners over every edge, up to 32767 pixels away (the sanitizers watch the reads and the
// arithmetic), sources that are tiny, keyed or translucent.
TEST(DrawEntries, KeepToTheTarget) {
    std::mt19937 rng(108);
    std::vector<bitmap> sources;
    sources.push_back(position_source(1, 1));
    sources.push_back(position_source(7, 3));
    sources.push_back(bitmap_of(3, 2, {0xff000000, 0x00ff0000, 0x80402010, 0, 0xff000000, 7}));
    for (int round = 0; round < 3000; ++round) {
        framed_target target(16, 12, 0x00123456, 0x00804020);
        bitmap_data& source = sources[rng() % sources.size()].data();
        const render_state state = any_state(rng);
        std::array<quad_corner, 4> corners;
        for (quad_corner& c : corners)
            c = {any_coordinate(rng) * 65536 + static_cast<std::int32_t>(rng() % 65536),
                 any_coordinate(rng) * 65536, any_coordinate(rng) * 65536,
                 static_cast<std::int32_t>(rng())};
        switch (round % 5) {
            case 0:
                draw_bitmap(target.view(), source, any_rect(rng), any_rect(rng), state);
                break;
            case 1:
                fill(target.view(), rng(), any_rect(rng), state);
                break;
            case 2:
                draw_quad(target.view(), corners, rng() % 2 ? &source : nullptr, state);
                break;
            case 3:
                draw_quad_clipped(target.view(), corners, rng() % 2 ? &source : nullptr, state,
                                  any_rect(rng));
                break;
            case 4: {  // a rectangle, the draws' common shape, with any source positions
                const std::int32_t x0 = any_coordinate(rng), x1 = any_coordinate(rng);
                const std::int32_t y0 = any_coordinate(rng), y1 = any_coordinate(rng);
                auto any = [&] { return static_cast<std::int32_t>(rng()); };
                const std::int32_t u0 = any(), u1 = any(), v0 = any(), v1 = any();
                const bool parallelogram = rng() % 2;
                draw_quad(target.view(),
                          {quad_corner{x0 << 16, y0 << 16, u0, v0},
                           {x1 << 16, y0 << 16, u1, v0},
                           {x1 << 16, y1 << 16, parallelogram ? u1 : any(), v1},
                           {x0 << 16, y1 << 16, u0, parallelogram ? v1 : any()}},
                          &source, state);
                break;
            }
        }
        ASSERT_TRUE(target.guards_intact()) << "round " << round;
    }
}

// A quadrilateral from corner to corner of what 16.16 reaches covers the whole target with
// pixels of its source (near its middle, where the target lies).
TEST(DrawEntries, FarCorners) {
    const bitmap picture = position_source(2, 2);
    bitmap_data& source = picture.data();
    framed_target target(16, 12, 0);
    draw_quad(target.view(),
              {corner(-32767, -32767, 0, 0), corner(32767, -32767, 2, 0),
               corner(32767, 32767, 2, 2), corner(-32767, 32767, 0, 2)},
              &source, {});
    const std::set<u32> middle{position_pixel(0, 0), position_pixel(1, 0), position_pixel(0, 1),
                               position_pixel(1, 1)};
    for (std::int32_t y = 0; y < 12; ++y)
        for (std::int32_t x = 0; x < 16; ++x)
            ASSERT_TRUE(middle.contains(target.color(x, y))) << x << "," << y;
    draw_quad(target.view(),
              {corner(-32767, 0, 0, 0), corner(0, -32767, 2, 0), corner(32767, 0, 2, 2),
               corner(0, 32767, 0, 2)},
              nullptr, {});
    EXPECT_EQ(target.color(15, 11), 0x00ffffffu);
    EXPECT_TRUE(target.guards_intact());
}

TEST(DrawEntries, ClippedQuadKeepsToClipAndTarget) {
    const std::array<quad_corner, 4> covering{corner(-5, -5), corner(30, -5), corner(30, 30),
                                              corner(-5, 30)};
    const struct {
        rect<std::int32_t> clip;
        int drawn;
    } cases[] = {{{2, 3, 5, 4}, 3},
                 {{-10, -10, 2, 2}, 4},
                 {{14, 10, 100, 100}, 4},
                 {{3, 3, 3, 9}, 0},
                 {{20, 0, 30, 12}, 0}};
    for (const auto& c : cases) {
        framed_target target(16, 12, 0);
        draw_quad_clipped(target.view(), covering, nullptr, {}, c.clip);
        int drawn = 0;
        for (std::int32_t y = 0; y < 12; ++y)
            for (std::int32_t x = 0; x < 16; ++x)
                drawn += target.color(x, y) != 0;
        EXPECT_EQ(drawn, c.drawn) << c.clip.x0 << "," << c.clip.y0;
        EXPECT_TRUE(target.guards_intact());
    }
}

// Pixels of the shape 0 (opaque), 1 (opaque or transparent) or 2 (any opacity), premultiplied:
// no channel above the opacity (255 - top byte).
u32 some_pixel(std::mt19937& rng, int shape) {
    const u32 alpha = shape == 0 ? 0 : shape == 1 ? (rng() % 2 ? 0 : 255) : rng() % 256;
    const u32 c = rng() & 0x00ffffff;
    const u32 limit = 255 - alpha;
    u32 pixel = alpha << 24;
    for (int shift = 0; shift < 24; shift += 8)
        pixel |= std::min((c >> shift) & 0xff, limit) << shift;
    return pixel;
}

std::vector<u32> some_pixels(std::mt19937& rng, std::int32_t count, int shape) {
    std::vector<u32> pixels;
    pixels.reserve(static_cast<std::size_t>(count));
    for (std::int32_t i = 0; i < count; ++i)
        pixels.push_back(some_pixel(rng, shape));
    return pixels;
}

color_transform some_transform(std::mt19937& rng) {
    switch (rng() % 4) {
        case 0:
            return color_transform{};
        case 1:
            return make_color_transform(0, 0, 0);
        case 2:
            return make_color_transform(rng(), 0, 0);  // a tint the walk applies as it reads
        default:
            return make_color_transform(rng(), rng(), rng());
    }
}

// Sprites at whole pixels skip the walk: every such draw gives what the walk gives, pixel for
// pixel in both planes, for every mode, opacity, tint (first met, then kept as a copy), mirror,
// clip and place over the target's edges, rows longer than the runs gathered at a time included;
// turned, scaled, fractional and overhanging draws are left to the walk.
TEST(DrawEntries, OneToOneQuadsMatchTheWalk) {
    std::mt19937 rng(59);
    auto any_pixels = [&](std::int32_t count, int shape) { return some_pixels(rng, count, shape); };
    auto any_transform = [&] { return some_transform(rng); };
    constexpr std::int32_t target_width = 120, target_height = 12;
    int draws = 0, skipped = 0;
    for (int round = 0; round < 1500; ++round) {
        const std::int32_t sw = rng() % 8 == 0 ? 70 + static_cast<std::int32_t>(rng() % 30)
                                               : 1 + static_cast<std::int32_t>(rng() % 9);
        const std::int32_t sh = 1 + static_cast<std::int32_t>(rng() % 7);
        const std::vector<u32> pixels = any_pixels(sw * sh, static_cast<int>(rng() % 3));
        // One bitmap per path, so that what each keeps (copies, keys asked about) stays its own.
        const bitmap walked_bitmap = bitmap_of(sw, sh, pixels);
        const bitmap skipped_bitmap = bitmap_of(sw, sh, pixels);
        render_state state;
        state.mode = static_cast<draw_mode>(rng() % 8);
        state.alpha = static_cast<std::uint8_t>(rng() % 2 ? 255 : rng());
        state.set_color_transform(0, any_transform());
        state.set_color_transform(1, rng() % 2 ? state.color_transform(0) : any_transform());
        state.mirror_x = rng() % 3 == 0;
        state.mirror_y = rng() % 4 == 0;
        state.swap_xy = rng() % 8 == 0;
        framed_target walked(target_width, target_height), direct(target_width, target_height);
        for (std::int32_t y = 0; y < target_height; ++y)
            for (std::int32_t x = 0; x < target_width; ++x) {
                walked.color(x, y) = direct.color(x, y) = some_pixel(rng, 2);
                walked.light(x, y) = direct.light(x, y) = rng();
            }
        // The same draw again and again: a tint met before is drawn from a kept copy.
        for (int repeat = 0; repeat < 3; ++repeat) {
            const bool textured = rng() % 6 != 0;
            // Mostly inside the bitmap, now and then over one of its edges.
            auto span = [&](std::int32_t size, std::int32_t& first, std::int32_t& length) {
                length = 1 + static_cast<std::int32_t>(rng() % size);
                first = static_cast<std::int32_t>(rng() % (size - length + 1));
                if (rng() % 6 == 0)
                    first = rng() % 2 ? -1 : size - length + 1;
            };
            std::int32_t u0, v0, w, h;
            span(sw, u0, w);
            span(sh, v0, h);
            const std::int32_t x0 = static_cast<std::int32_t>(rng() % (target_width + 12)) - 6;
            const std::int32_t y0 = static_cast<std::int32_t>(rng() % 20) - 5;
            const bool same_size = rng() % 8 != 0;
            const float shift = rng() % 10 == 0 ? 0.5f : 0.0f;
            const rect<float> destination{x0 + shift, float(y0), float(x0 + w), float(y0 + h)};
            const rect<float> source_rect{float(u0), float(v0), float(u0 + (same_size ? w : w + 1)),
                                          float(v0 + h)};
            std::array<quad_corner, 4> corners;
            ASSERT_TRUE(setup_blit(corners, destination, source_rect, state));
            const rect<std::int32_t> clip =
                rng() % 2 ? rect<std::int32_t>{0, 0, target_width, target_height}
                          : rect<std::int32_t>{static_cast<std::int32_t>(rng() % 130) - 2,
                                               static_cast<std::int32_t>(rng() % 16) - 2,
                                               static_cast<std::int32_t>(rng() % 130) - 2,
                                               static_cast<std::int32_t>(rng() % 16) - 2};
            bitmap_data* walked_source = textured ? &walked_bitmap.data() : nullptr;
            bitmap_data* direct_source = textured ? &skipped_bitmap.data() : nullptr;
            draw_quad_clipped(walked.view(), corners, walked_source, state, clip);
            ++draws;
            if (draw_quad_one_to_one(direct.view(), corners, direct_source, state, clip))
                ++skipped;
            else
                draw_quad_clipped(direct.view(), corners, direct_source, state, clip);
            ASSERT_EQ(walked.color_plane(), direct.color_plane())
                << "colour plane differs from the walk: round " << round << ", draw " << repeat;
            ASSERT_EQ(walked.light_plane(), direct.light_plane())
                << "light plane differs from the walk: round " << round << ", draw " << repeat;
        }
    }
    // Both ways are taken often.
    EXPECT_GT(skipped, draws / 4);
    EXPECT_LT(skipped, draws * 3 / 4);
}

// Sprites and tiles at a pixel scale of 2 skip the walk wherever they stand: every such draw
// gives what the walk gives, pixel for pixel in both planes, for every mode, opacity, tint, mirror,
// sub-pixel position and clip (cutting the first source pixel in half or not), rows wider than the
// chunks it doubles at a time included; turned, stretched or skewed draws and sources at fractional
// pixels or outside the bitmap are left to the walk.
TEST(DrawEntries, DoubledQuadsMatchTheWalk) {
    std::mt19937 rng(67);
    constexpr std::int32_t target_width = 300, target_height = 20;
    int draws = 0, doubled = 0;
    for (int round = 0; round < 600; ++round) {
        const bool wide = rng() % 8 == 0;
        const std::int32_t sw = wide ? 100 + static_cast<std::int32_t>(rng() % 60)
                                     : 1 + static_cast<std::int32_t>(rng() % 9);
        const std::int32_t sh = 1 + static_cast<std::int32_t>(rng() % 7);
        const std::vector<u32> pixels = some_pixels(rng, sw * sh, static_cast<int>(rng() % 3));
        const bitmap walked_bitmap = bitmap_of(sw, sh, pixels);
        const bitmap doubled_bitmap = bitmap_of(sw, sh, pixels);
        render_state state;
        state.mode = static_cast<draw_mode>(rng() % 8);
        state.alpha = static_cast<std::uint8_t>(rng() % 2 ? 255 : rng());
        state.set_color_transform(0, some_transform(rng));
        state.set_color_transform(1, rng() % 2 ? state.color_transform(0) : some_transform(rng));
        state.mirror_x = rng() % 2 == 0;
        state.mirror_y = rng() % 3 == 0;
        state.swap_xy = rng() % 10 == 0;
        framed_target walked(target_width, target_height), direct(target_width, target_height);
        for (std::int32_t y = 0; y < target_height; ++y)
            for (std::int32_t x = 0; x < target_width; ++x) {
                walked.color(x, y) = direct.color(x, y) = some_pixel(rng, 2);
                walked.light(x, y) = direct.light(x, y) = rng();
            }
        for (int repeat = 0; repeat < 3; ++repeat) {
            auto span = [&](std::int32_t size, std::int32_t& first, std::int32_t& length) {
                length = 1 + static_cast<std::int32_t>(rng() % size);
                first = static_cast<std::int32_t>(rng() % (size - length + 1));
                if (rng() % 8 == 0)
                    first = rng() % 2 ? -1 : size - length + 1;
            };
            std::int32_t u0, v0, w, h;
            span(sw, u0, w);
            span(sh, v0, h);
            // Anywhere over the target's edges, at any 1/16 of a pixel, now and then a size that
            // is not twice the source's or a source at a fraction of a pixel.
            auto place = [&](std::int32_t range) {
                return static_cast<float>(static_cast<std::int32_t>(rng() % range) - 8) +
                       static_cast<float>(rng() % 16) / 16.0f;
            };
            const float x0 = place(wide ? 40 : target_width + 8), y0 = place(target_height + 8);
            const float stretch = rng() % 10 == 0 ? 1.0f : 0.0f;
            const float fraction = rng() % 12 == 0 ? 0.5f : 0.0f;
            const rect<float> destination{x0, y0, x0 + 2.0f * w + stretch, y0 + 2.0f * h};
            const rect<float> source_rect{u0 + fraction, float(v0), float(u0 + w), float(v0 + h)};
            std::array<quad_corner, 4> corners;
            ASSERT_TRUE(setup_blit(corners, destination, source_rect, state));
            const rect<std::int32_t> clip =
                rng() % 2 ? rect<std::int32_t>{0, 0, target_width, target_height}
                          : rect<std::int32_t>{static_cast<std::int32_t>(rng() % 60) - 2,
                                               static_cast<std::int32_t>(rng() % 24) - 2,
                                               static_cast<std::int32_t>(rng() % 320) - 2,
                                               static_cast<std::int32_t>(rng() % 24) - 2};
            draw_quad_clipped(walked.view(), corners, &walked_bitmap.data(), state, clip);
            ++draws;
            if (draw_quad_doubled(direct.view(), corners, &doubled_bitmap.data(), state, clip))
                ++doubled;
            else
                draw_quad_clipped(direct.view(), corners, &doubled_bitmap.data(), state, clip);
            ASSERT_EQ(walked.color_plane(), direct.color_plane())
                << "colour plane differs from the walk: round " << round << ", draw " << repeat;
            ASSERT_EQ(walked.light_plane(), direct.light_plane())
                << "light plane differs from the walk: round " << round << ", draw " << repeat;
        }
    }
    // Both ways are taken often.
    EXPECT_GT(doubled, draws / 3);
    EXPECT_LT(doubled, draws * 9 / 10);
}

TEST(DrawEntries, EmptySourceDrawsNothing) {
    const bitmap nothing;
    bitmap_data& empty = nothing.data();
    framed_target target(4, 4, 0x00123456);
    draw_bitmap(target.view(), empty, {0, 0, 4, 4}, {0, 0, 4, 4}, {});
    draw_bitmap(target.view(), empty, {0, 0, 4, 4}, {0, 0, 2, 2}, {});
    draw_quad(target.view(), {corner(0, 0), corner(4, 0), corner(4, 4), corner(0, 4)}, &empty, {});
    for (std::int32_t y = 0; y < 4; ++y)
        for (std::int32_t x = 0; x < 4; ++x)
            EXPECT_EQ(target.color(x, y), 0x00123456u);
}

}  // namespace
}  // namespace tarvine::glimmora::software_driver
