#include "tarvine/glimmora/software/sw_draw.hpp"

#include <gtest/gtest.h>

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
