/*
 * Carries out the game's blits and rectangle fills on a private copy of the shared canvas, so no
 * call leaves a clip or transform behind for the next. Whole-pixel forms pass through the
 * sub-pixel ones, where positions are finally floored to pixels; the fills and outlines all end in
 * fill_area. Nothing shows until set_contexts has set the canvas up. make_outline stands apart: it
 * works on bitmap memory alone and returns a new image.
 */
#include "game/gfx/draw.hpp"

#include <algorithm>
#include <limits>
#include <stdexcept>

#include "game/gfx/display.hpp"
#include "tarvine/glimmora/bitmap.hpp"
#include "tarvine/glimmora/color_transform.hpp"
#include "tarvine/glimmora/render_context.hpp"

namespace tarvine::corvel::display {

using glimmora::draw_mode;
using glimmora::point;

namespace {

constexpr std::int64_t one_pixel = 256;

// The floor of a 24.8 value. Sums of two 24.8 values are formed in 64 bits first; their pixel
// always fits.
std::int32_t pixel_of(std::int64_t subpixel) {
    // The shift rounds down where a division would round toward zero: -1 gives pixel -1, not 0, so
    // positions move evenly across zero.
    return static_cast<std::int32_t>(subpixel >> 8);
}

// Fills the pixels from (x0, y0) to (x1, y1), given in 24.8.
void fill_area(std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1,
               std::uint32_t color) {
    glimmora::render_context c = canvas;
    // Each edge is floored by itself, so fills that share an edge neither overlap nor leave a gap.
    // A thin area can cover nothing: 10 to 20 becomes 0 to 0, while 250 to 260 covers pixel 0.
    c.clip(pixel_of(x0), pixel_of(y0), pixel_of(x1), pixel_of(y1));
    c.fill(color, draw_mode::over);
}

}  // namespace

void draw_bitmap_subpixel_part(const glimmora::bitmap& b, std::int32_t x, std::int32_t y,
                               std::int32_t src_x, std::int32_t src_y, std::int32_t width,
                               std::int32_t height, draw_flags flags, std::uint32_t alpha,
                               std::uint32_t multiply, std::uint32_t tint, std::uint32_t add) {
    if (width <= 0 || height <= 0)
        return;
    glimmora::render_context c = canvas;
    c.transform_colors(glimmora::make_color_transform(multiply, tint, add));
    // The difference is floored once: x = 256 and src_x = 128 give pixel 0, where separate floors
    // would give 1. The clip below is then stated in source positions.
    c.translate(pixel_of(std::int64_t{x} - src_x), pixel_of(std::int64_t{y} - src_y));
    c.clip(pixel_of(src_x), pixel_of(src_y), pixel_of(std::int64_t{src_x} + width),
           pixel_of(std::int64_t{src_y} + height));
    const point size = b.size();
    // The mirrors act in the frame of the turn: source positions are those of the image as
    // mirrored and turned.
    if (flags & draw_quarter_turn) {
        // Later context steps reach the image first, so it is mirrored before it is turned. The
        // turn swings it left of the origin and the shift brings it back: a 10 by 4 image lands on
        // columns 0 to 3, rows 0 to 9.
        c.translate(size.y, 0);
        c.rotate(1);
    }
    if (flags & draw_mirror_x) {
        c.translate(size.x, 0);
        c.mirror_x();
    }
    if (flags & draw_mirror_y) {
        c.translate(0, size.y);
        c.mirror_y();
    }
    c.multiply_alpha(static_cast<int>(alpha & 255));
    c.draw_at_hot_spot(b, flags & draw_additive ? draw_mode::add : draw_mode::over);
}

void draw_bitmap_part(const glimmora::bitmap& b, std::int32_t x, std::int32_t y, std::int32_t src_x,
                      std::int32_t src_y, std::int32_t width, std::int32_t height, draw_flags flags,
                      std::uint32_t alpha, std::uint32_t multiply, std::uint32_t tint,
                      std::uint32_t add) {
    draw_bitmap_subpixel_part(b, to_subpixel(x), to_subpixel(y), to_subpixel(src_x),
                              to_subpixel(src_y), to_subpixel(width), to_subpixel(height), flags,
                              alpha, multiply, tint, add);
}

void draw_bitmap(const glimmora::bitmap& b, std::int32_t x, std::int32_t y, draw_flags flags,
                 std::uint32_t alpha, std::uint32_t multiply, std::uint32_t tint,
                 std::uint32_t add) {
    point size = b.size();
    // The part is measured on the turned image: 10 by 4 needs a part of 4 by 10, or the clip would
    // cut off the lower rows.
    if (flags & draw_quarter_turn)
        std::swap(size.x, size.y);
    draw_bitmap_part(b, x, y, 0, 0, size.x, size.y, flags, alpha, multiply, tint, add);
}

void fill_rect(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
               std::uint32_t color) {
    fill_rect_subpixel(to_subpixel(x), to_subpixel(y), to_subpixel(width), to_subpixel(height),
                       color);
}

void fill_rect_subpixel(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                        std::uint32_t color) {
    if (width < 1 || height < 1)
        return;
    fill_area(x, y, std::int64_t{x} + width, std::int64_t{y} + height, color);
}

void draw_rect(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
               std::uint32_t color) {
    draw_rect_subpixel(to_subpixel(x), to_subpixel(y), to_subpixel(width), to_subpixel(height),
                       color);
}

void draw_rect_subpixel(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                        std::uint32_t color) {
    const std::int64_t x0 = x, y0 = y, x1 = x0 + width, y1 = y0 + height;
    // Adding a whole pixel before flooring keeps each line one pixel thick whatever the fraction.
    // With width 0 and a height of 5 pixels, just the columns x and x - 1 are drawn.
    if (width >= 1) {
        fill_area(x0, y0, x1, y0 + one_pixel, color);
        fill_area(x0, y1 - one_pixel, x1, y1, color);
    }
    if (height >= 1) {
        fill_area(x0, y0, x0 + one_pixel, y1, color);
        fill_area(x1 - one_pixel, y0, x1, y1, color);
    }
}

// Stamps the visible pixels with one marker value, grows the rings outward from it, then clears
// the stamp. Growth goes through side neighbours, not diagonals: one visible pixel and one colour
// give a 3 by 3 image holding a plus with a transparent centre. Transparent holes inside the image
// are ringed too.
glimmora::bitmap make_outline(const glimmora::bitmap& b, const std::vector<std::uint32_t>& colors) {
    constexpr std::uint32_t transparent = 0xff000000;
    constexpr std::uint32_t marker = 0x01ffffff;
    const point size = b.size();
    const std::int64_t rings = static_cast<std::int64_t>(colors.size());
    const std::int64_t wide = size.x + 2 * rings, high = size.y + 2 * rings;
    if (wide > std::numeric_limits<std::int32_t>::max() ||
        high > std::numeric_limits<std::int32_t>::max())
        throw std::length_error("The outline is too large");
    const std::int32_t n = static_cast<std::int32_t>(rings);
    glimmora::bitmap result(
        point{static_cast<std::int32_t>(wide), static_cast<std::int32_t>(high)});
    if (wide == 0)
        return result;
    for (std::int32_t y = 0; y < high; ++y)
        std::fill_n(result.row(y), wide, transparent);
    for (std::int32_t y = 0; y < size.y; ++y) {
        const std::uint32_t* in = b.row(y);
        std::uint32_t* out = result.row(y + n);
        for (std::int32_t x = 0; x < size.x; ++x)
            if ((in[x] >> 24) < 255)
                out[x + n] = marker;
    }
    std::uint32_t inner = marker;
    for (const std::uint32_t color : colors) {
        // In place: what this scan changed is seen by the rest of it.
        for (std::int32_t y = 0; y < high; ++y) {
            std::uint32_t* row = result.row(y);
            const std::uint32_t* above = y > 0 ? result.row(y - 1) : nullptr;
            const std::uint32_t* below = y + 1 < high ? result.row(y + 1) : nullptr;
            // A pass adds a single ring as long as its colour differs from inner, since pixels it
            // has just set then do not count as neighbours to grow from.
            for (std::int32_t x = 0; x < wide; ++x)
                if (row[x] == transparent &&
                    ((x > 0 && row[x - 1] == inner) || (x + 1 < wide && row[x + 1] == inner) ||
                     (above && above[x] == inner) || (below && below[x] == inner)))
                    row[x] = color;
        }
        inner = color;
    }
    // The stamp is cleared by the source's shape, not by its value, so a ring colour equal to the
    // marker survives.
    for (std::int32_t y = 0; y < size.y; ++y) {
        const std::uint32_t* in = b.row(y);
        std::uint32_t* out = result.row(y + n);
        for (std::int32_t x = 0; x < size.x; ++x)
            if ((in[x] >> 24) < 255)
                out[x + n] = transparent;
    }
    return result;
}

}  // namespace tarvine::corvel::display
