#pragma once

// What a drawing test expects of the canvas, pixel by pixel, built by plain loops; and a bitmap
// of the test's own that both display contexts cover.

#include <cstdint>
#include <string>
#include <vector>

#include "game/gfx/display.hpp"
#include "game/gfx/draw.hpp"
#include "tarvine/glimmora/bitmap.hpp"
#include "tarvine/glimmora/render_context.hpp"

namespace tarvine::testing {

inline constexpr std::uint32_t clear_pixel = 0xff000000;

struct picture {
    std::int32_t width, height;
    std::vector<std::uint32_t> pixels;

    picture(std::int32_t w, std::int32_t h, std::uint32_t fill = clear_pixel)
        : width(w), height(h), pixels(std::size_t(w) * h, fill) {}
    void set(std::int32_t x, std::int32_t y, std::uint32_t p) {
        if (x >= 0 && y >= 0 && x < width && y < height)
            pixels[std::size_t(y) * width + x] = p;
    }
    std::uint32_t get(std::int32_t x, std::int32_t y) const {
        return pixels[std::size_t(y) * width + x];
    }
    void fill(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1, std::uint32_t p) {
        for (std::int32_t y = y0; y < y1; ++y)
            for (std::int32_t x = x0; x < x1; ++x)
                set(x, y, p);
    }
};

// The first differing pixel, or an empty text.
inline std::string first_difference(const glimmora::bitmap& b, const picture& expected) {
    for (std::int32_t y = 0; y < expected.height; ++y)
        for (std::int32_t x = 0; x < expected.width; ++x) {
            const std::uint32_t got = b.pixel({x, y});
            const std::uint32_t want = expected.get(x, y);
            if (got != want)
                return "at (" + std::to_string(x) + ", " + std::to_string(y) + ") " +
                       std::to_string(got) + " instead of " + std::to_string(want);
        }
    return {};
}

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
