#pragma once

// What every world object's draw is handed for one frame, and the draws of sprites at world
// positions through it: parts under water are tinted, and a wrapping level shows them again one
// level's width or height away.

#include <cstdint>

namespace tarvine::corvel {

class appearance;

struct draw_context {
    // The view's top-left corner, interpolated between ticks, in 1/256 pixel.
    std::int32_t view_x = 0;
    std::int32_t view_y = 0;
    std::int32_t frame = 0;
    // How far the frame lies between the last tick and the next: 0 to 256.
    std::int32_t fraction = 0;

    // The appearance's whole tile with its top-left at world position (x, y), in 1/256 pixel.
    void draw(const appearance& picture, std::int32_t x, std::int32_t y, std::int32_t frame,
              std::int32_t flags, std::uint32_t opacity) const;
    // The part (sx, sy, sw, sh) of it; all in 1/256 pixel.
    void draw_part(const appearance& picture, std::int32_t x, std::int32_t y, std::int32_t frame,
                   std::int32_t flags, std::int32_t sx, std::int32_t sy, std::int32_t sw,
                   std::int32_t sh, std::uint32_t opacity) const;
    // A rectangle of a Pixel colour at world position (x, y), all in 1/256 pixel; below the
    // water the colour at half brightness, bluer and opaque. Nothing when w or h is not positive.
    void fill_rect(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h,
                   std::uint32_t colour) const;
};

// Where water begins below world column x between y0 and y1 (1/256 pixel): the top of the first
// water cell of that column in the span, clamped to it; y1 when there is none, no level is
// current or the level is overland.
std::int32_t water_surface(std::int32_t x, std::int32_t y0, std::int32_t y1);

}  // namespace tarvine::corvel
