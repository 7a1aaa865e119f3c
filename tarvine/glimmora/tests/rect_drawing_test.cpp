/*
 * Checks the rectangle, line and frame helpers by the pixels they cover. Each case draws through a
 * render_context onto a recording target; the recorded areas are then counted pixel by pixel and
 * compared with a map of ones. A pixel filled twice, missed or outside the shape fails the same
 * comparison. The last test checks that the helpers leave the caller's context as it was.
 */
#include "tarvine/glimmora/rect_drawing.hpp"

#include <functional>
#include <map>
#include <utility>

#include <gtest/gtest.h>

#include "tarvine/glimmora/tests/recording_target.hpp"

namespace tarvine::glimmora {
namespace {

using pixel_counts = std::map<std::pair<int, int>, int>;

// How often each target pixel was filled.
pixel_counts coverage(const testing::recording_target& target) {
    // Only filled pixels get an entry, and a second fill raises it to 2, which differs from what
    // once() builds.
    pixel_counts counts;
    for (const auto& f : target.fills) {
        // Needs a fill that carries an area. The cases use whole coordinates, so truncation loses
        // nothing.
        const rect<int> a = truncate_to_int(*f.area);
        for (int y = a.y0; y < a.y1; ++y)
            for (int x = a.x0; x < a.x1; ++x)
                ++counts[{x, y}];
    }
    return counts;
}

// Every pixel of r once, but those of `hole`.
pixel_counts once(const rect<int>& r, const rect<int>& hole = {}) {
    // The right and bottom edges are exclusive: 0, 0, 3, 3 with the hole 1, 1, 2, 2 leaves out
    // pixel (1, 1) and keeps eight.
    pixel_counts counts;
    for (int y = r.y0; y < r.y1; ++y)
        for (int x = r.x0; x < r.x1; ++x)
            if (!(x >= hole.x0 && x < hole.x1 && y >= hole.y0 && y < hole.y1))
                counts[{x, y}] = 1;
    return counts;
}

TEST(RectDrawing, EachPixelIsFilledOnce) {
    const struct {
        const char* name;
        std::function<void(const render_context&)> draw;
        pixel_counts expected;
    } cases[] = {
        {"rectangle",
         [](const render_context& c) {
             fill_rect(c, {1, 1, 3, 2}, 7);
         },
         once({1, 1, 3, 2})},
        {"horizontal line",
         [](const render_context& c) {
             draw_horizontal_line(c, {2, 3}, 4, 7);
         },
         once({2, 3, 6, 4})},
        {"vertical line",
         [](const render_context& c) {
             draw_vertical_line(c, {2, 3}, 3, 7);
         },
         once({2, 3, 3, 6})},
        {"line of length 0",
         [](const render_context& c) {
             // Passes with no fill as well as with an empty one, since neither adds a pixel.
             draw_horizontal_line(c, {2, 3}, 0, 7);
         },
         {}},
        {"narrow frame: all ten pixels",
         [](const render_context& c) {
             draw_frame(c, {0, 0, 2, 5}, 7);
         },
         once({0, 0, 2, 5})},
        {"3 x 3 frame: the middle is left",
         [](const render_context& c) {
             draw_frame(c, {0, 0, 3, 3}, 7);
         },
         once({0, 0, 3, 3}, {1, 1, 2, 2})},
        {"5 x 4 frame",
         [](const render_context& c) {
             draw_frame(c, {1, 1, 6, 5}, 7);
         },
         once({1, 1, 6, 5}, {2, 2, 5, 4})},
        {"frame in a moved context",
         [](const render_context& c) {
             render_context moved = c;
             moved.translate(10, 20);
             draw_frame(moved, {0, 0, 3, 4}, 7);
         },
         once({10, 20, 13, 24}, {11, 21, 12, 23})},
        {"frame cut by the context's clip",
         [](const render_context& c) {
             render_context clipped = c;
             // The frame's inside, 1, 1, 5, 3, is cut to 1, 1, 4, 2, which leaves the top row and
             // pixel (0, 1).
             clipped.clip(0, 0, 4, 2);
             draw_frame(clipped, {0, 0, 6, 4}, 7);
         },
         once({0, 0, 4, 2}, {1, 1, 4, 2})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing::recording_target target;
        const render_context context(target);
        c.draw(context);
        EXPECT_EQ(coverage(target), c.expected);
        for (const auto& f : target.fills) {
            EXPECT_EQ(f.color, 7u);
            EXPECT_EQ(f.state.mode, draw_mode::over);
        }
    }
}

TEST(RectDrawing, TheCallersContextIsKept) {
    testing::recording_target target;
    render_context context(target);
    context.state.mode = draw_mode::light_add;
    context.state.alpha = 40;
    const render_context before = context;
    draw_frame(context, {0, 0, 10, 10}, 0x00ff0000);
    fill_rect(context, {0, 0, 10, 10}, 0x00ff0000);
    EXPECT_EQ(context.local_clip, before.local_clip);
    EXPECT_EQ(context.device_clip, before.device_clip);
    EXPECT_EQ(context.state, before.state);
    // One fill for each side of the frame and one for the rectangle.
    ASSERT_EQ(target.fills.size(), 5u);
    EXPECT_EQ(target.fills[0].state.alpha, 40);
}

}  // namespace
}  // namespace tarvine::glimmora
