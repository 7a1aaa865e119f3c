#pragma once

// What a drawing test expects of the canvas, pixel by pixel, built by plain loops
// (tarvine/testing/picture.hpp) with the blit flags' placement; and a bitmap of the test's own
// that both display contexts cover.

#include <cstdint>

#include "game/gfx/display.hpp"
#include "game/gfx/draw.hpp"
#include "tarvine/glimmora/bitmap.hpp"
#include "tarvine/glimmora/render_context.hpp"
#include "tarvine/testing/picture.hpp"

namespace tarvine::testing {

// Where image pixel (u, v) of a w by h image shows under the blit flags, from the top-left of
// what is drawn: mirrored in the image's own coordinates, then turned a quarter clockwise.
inline glimmora::point placed(std::int32_t u, std::int32_t v, std::int32_t w, std::int32_t h,
                              corvel::draw_flags flags) {
    if (flags & corvel::draw_mirror_x)
        u = w - 1 - u;
    if (flags & corvel::draw_mirror_y)
        v = h - 1 - v;
    return flags & corvel::draw_quarter_turn ? glimmora::point{h - 1 - v, u}
                                             : glimmora::point{u, v};
}

// A fresh bitmap target of that size as window and canvas; the contexts are dropped at the end.
class canvas_target {
public:
    explicit canvas_target(std::int32_t w = 640, std::int32_t h = 480) { use(w, h); }
    ~canvas_target() {
        corvel::display::window_context = {};
        corvel::display::canvas = {};
    }
    canvas_target(const canvas_target&) = delete;
    canvas_target& operator=(const canvas_target&) = delete;

    void use(std::int32_t w, std::int32_t h) {
        bitmap_ = glimmora::bitmap(w, h);
        corvel::display::set_contexts(glimmora::render_context(bitmap_));
    }
    const glimmora::bitmap& bitmap() const { return bitmap_; }

private:
    glimmora::bitmap bitmap_;
};

}  // namespace tarvine::testing
