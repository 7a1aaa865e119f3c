#pragma once

// The entry points through which every software draw arrives: rectangle draws of a bitmap into a
// target (one to one, or scaled, mirrored and turned), fills, and four-point draws with or
// without a clip rectangle. Each clips to its target, so no draw writes outside its planes or
// reads outside its source, whatever the rectangles and corners; none reports anything.

#include <array>
#include <cstdint>

#include "tarvine/glimmora/primitives.hpp"
#include "tarvine/glimmora/render_state.hpp"
#include "tarvine/glimmora/software/fixed_point.hpp"

namespace tarvine::glimmora::software_driver {

class pixel_source;

// The colour plane and the light plane of a target, each from pixel (0, 0); pixel (x, y) of
// either is element y * pitch + x, for 0 <= x < width <= pitch and 0 <= y < height.
struct pixel_target {
    std::uint32_t* color;
    std::uint32_t* light;
    std::int32_t pitch;
    std::int32_t width;
    std::int32_t height;
};

// The corners of a rectangle draw, around the rectangle: top-left, top-right, bottom-right,
// bottom-left, each value times 65536 truncated toward zero. Destination x, y are the
// destination's corners. With uL, uR the source's x0, x1 (exchanged by the horizontal mirror)
// and vT, vB its y0, y1 (exchanged by the vertical mirror) the source positions are (uL, vT),
// (uR, vT), (uR, vB), (uL, vB), or with the axis swap (uR, vT), (uR, vB), (uL, vB), (uL, vT).
// False, with the corners unset, when a value does not fit 16.16.
bool setup_blit(std::array<quad_corner, 4>& corners, const rect<float>& destination,
                const rect<float>& source, const render_state& state);

// The source rectangle of the bitmap into the destination rectangle: one to one when both have
// the same size and no mirror or swap flag is set (both cut to the target and the bitmap),
// else scaled, mirrored and turned through setup_blit's corners (rows and spans cut to the
// target). Nothing for an empty rectangle or bitmap.
void draw_bitmap(const pixel_target& target, pixel_source& source,
                 const rect<std::int32_t>& destination, const rect<std::int32_t>& source_rect,
                 const render_state& state);

// The rectangle, cut to the target, filled with the colour multiplied into both colour
// transforms; the colour's top byte plays no part, the render state's alpha is the opacity.
void fill(const pixel_target& target, std::uint32_t color, const rect<std::int32_t>& area,
          const render_state& state);

// The bitmap (or with a null source the render state's colours) onto the four corners, clipped
// to the target.
void draw_quad(const pixel_target& target, const std::array<quad_corner, 4>& corners,
               pixel_source* source, const render_state& state);

// The same, clipped to the clip rectangle within the target.
void draw_quad_clipped(const pixel_target& target, const std::array<quad_corner, 4>& corners,
                       pixel_source* source, const render_state& state,
                       const rect<std::int32_t>& clip);

// The four-point draw of draw_quad_clipped, one to one where its corners allow it: corners at
// whole pixels around a rectangle (top-left, top-right, bottom-right, bottom-left), carrying a
// source rectangle of the same size inside the bitmap (mirrored or not, not turned), or without a
// source. Then it draws what draw_quad_clipped draws (the same pixels, the same copies fetched)
// and answers true; else it draws nothing and answers false. The source must not share memory
// with the target's planes.
bool draw_quad_one_to_one(const pixel_target& target, const std::array<quad_corner, 4>& corners,
                          pixel_source* source, const render_state& state,
                          const rect<std::int32_t>& clip);

// The four-point draw of draw_quad_clipped at a pixel scale of 2 where its corners allow it:
// corners around a rectangle (top-left, top-right, bottom-right, bottom-left) at any sub-pixel
// position, whose whole pixels from the floor of the first corner to the floor of the third are
// twice as many each way as those of a source rectangle at whole pixels inside the bitmap, either
// way round on each axis (mirrored) but not turned. Then it draws what draw_quad_clipped draws (the
// same pixels, the same copies fetched) and answers true; else it draws nothing and answers false.
// The source must not share memory with the target's planes.
bool draw_quad_doubled(const pixel_target& target, const std::array<quad_corner, 4>& corners,
                       pixel_source* source, const render_state& state,
                       const rect<std::int32_t>& clip);

// What draw_quad_clipped draws, the quickest way the corners allow: one to one, doubled, else
// the walk. The way the display draws. The source must not share memory with the target's
// planes.
void draw_quad_by_shape(const pixel_target& target, const std::array<quad_corner, 4>& corners,
                        pixel_source* source, const render_state& state,
                        const rect<std::int32_t>& clip);

}  // namespace tarvine::glimmora::software_driver
