#pragma once

// The four-point draws: a bitmap, or one colour, painted onto the polygon of `count` corners
// (16.16 destination x, y and source u, v). Rows run from the top corner down, each from the
// floor of its left x up to, not including, the floor of its right x, both x taken half a row
// into their edges; source positions are interpolated linearly down the edges and across each
// row. An axis-aligned rectangle with whole-pixel corners covers exactly its pixels.
//
// The clipped forms write only inside the clip rectangle (which must lie inside the planes),
// each pixel inside it getting what the unclipped draw gives it; the others trust their caller
// to keep the polygon inside the planes. Samples never leave the source (spans.hpp).

#include <cstdint>

#include "tarvine/glimmora/primitives.hpp"
#include "tarvine/glimmora/render_state.hpp"
#include "tarvine/glimmora/software/fixed_point.hpp"

namespace tarvine::glimmora::software_driver {

class pixel_source;
struct bitmap_sources;

// A bitmap (or, with a null source, the colours of the render state) onto the polygon. Fetching
// a transformed copy may throw before any pixel is written.
void draw_polygon(std::uint32_t* color, std::uint32_t* light, std::int32_t pitch,
                  pixel_source* source, const render_state& state, const quad_corner* corners,
                  int count);
void draw_polygon_clipped(std::uint32_t* color, std::uint32_t* light, std::int32_t pitch,
                          pixel_source* source, const render_state& state,
                          const quad_corner* corners, int count, const rect<std::int32_t>& clip);

// draw_polygon_clipped of a bitmap whose sources prepare_bitmap_sources gave for the rows of the
// clip rectangle.
void draw_prepared_polygon_clipped(std::uint32_t* color, std::uint32_t* light, std::int32_t pitch,
                                   const pixel_source& source, const render_state& state,
                                   const bitmap_sources& sources, const quad_corner* corners,
                                   int count, const rect<std::int32_t>& clip);

// The kind chosen as select_bitmap_kind chooses it, then the walk. Unlit null means no unlit
// source; unlit equal to lit the same pixels. The source serves for its pixel class and size.
void draw_bitmap_polygon(std::uint32_t* color, std::uint32_t* light, std::int32_t pitch,
                         const pixel_source& source, std::int32_t mode, std::uint8_t alpha,
                         const std::uint32_t* unlit, const std::uint32_t* lit,
                         std::int32_t source_pitch, const quad_corner* corners, int count);
void draw_bitmap_polygon_clipped(std::uint32_t* color, std::uint32_t* light, std::int32_t pitch,
                                 const pixel_source& source, std::int32_t mode, std::uint8_t alpha,
                                 const std::uint32_t* unlit, const std::uint32_t* lit,
                                 std::int32_t source_pitch, const quad_corner* corners, int count,
                                 const rect<std::int32_t>& clip);

void draw_color_polygon(std::uint32_t* color, std::uint32_t* light, std::int32_t pitch,
                        std::int32_t mode, std::uint32_t color0, std::uint32_t color1,
                        const quad_corner* corners, int count);
void draw_color_polygon_clipped(std::uint32_t* color, std::uint32_t* light, std::int32_t pitch,
                                std::int32_t mode, std::uint32_t color0, std::uint32_t color1,
                                const quad_corner* corners, int count,
                                const rect<std::int32_t>& clip);

}  // namespace tarvine::glimmora::software_driver
