#pragma once

// The unscaled copy and fill: a source rectangle of a bitmap drawn one to one into a destination
// rectangle of the same size, or a rectangle filled with the render state's colours. Planes
// point at the rectangle's top-left pixel; pixel (i, j) is element j * pitch + i. Nothing is
// tested: rectangles lie inside the planes and the source. Each rectangle kernel gives the
// result of handling the pixels one at a time, rows top to bottom and each left to right, also
// where the rectangle written overlaps what it reads.

#include <cstdint>

#include "tarvine/glimmora/primitives.hpp"
#include "tarvine/glimmora/render_state.hpp"
#include "tarvine/glimmora/software/row_kernels.hpp"

namespace tarvine::glimmora::software_driver {

class pixel_source;

#define TARVINE_SW_DECLARE_ONE(name, rule)                                                         \
    void bitmap_rect_##name(std::uint32_t* plane, std::int32_t pitch, const std::uint32_t* source, \
                            std::int32_t source_pitch, std::uint32_t width, std::uint32_t height); \
    void color_rect_##name(std::uint32_t* plane, std::int32_t pitch, std::uint32_t color,          \
                           std::uint32_t width, std::uint32_t height);
#define TARVINE_SW_DECLARE_MIX(name, rule)                                                         \
    void bitmap_rect_##name(std::uint32_t* color, const std::uint32_t* light, std::int32_t pitch,  \
                            const std::uint32_t* unlit, const std::uint32_t* lit,                  \
                            std::int32_t source_pitch, std::uint32_t width, std::uint32_t height); \
    void color_rect_##name(std::uint32_t* color, const std::uint32_t* light, std::int32_t pitch,   \
                           std::uint32_t color0, std::uint32_t color1, std::uint32_t width,        \
                           std::uint32_t height);
#define TARVINE_SW_DECLARE_LIT(name, rule)                                                        \
    void bitmap_rect_##name(std::uint32_t* color, const std::uint32_t* light, std::int32_t pitch, \
                            const std::uint32_t* lit, std::int32_t source_pitch,                  \
                            std::uint32_t width, std::uint32_t height);                           \
    void color_rect_##name(std::uint32_t* color, const std::uint32_t* light, std::int32_t pitch,  \
                           std::uint32_t lit_color, std::uint32_t width, std::uint32_t height);

TARVINE_SW_ONE_SOURCE_KINDS(TARVINE_SW_DECLARE_ONE)
TARVINE_SW_MIX_KINDS(TARVINE_SW_DECLARE_MIX)
TARVINE_SW_LIT_KINDS(TARVINE_SW_DECLARE_LIT)

#undef TARVINE_SW_DECLARE_ONE
#undef TARVINE_SW_DECLARE_MIX
#undef TARVINE_SW_DECLARE_LIT

// Draws the source rectangle of the bitmap (its copies under the render state) one to one, or
// with a null source fills a rectangle of the source rectangle's size with the render state's
// colours. Fetching a copy may throw before any pixel is written.
void draw_unscaled(std::uint32_t* color, std::uint32_t* light, std::int32_t pitch,
                   pixel_source* source, const render_state& state,
                   const rect<std::int32_t>& source_rect);

// The kind chosen as select_bitmap_kind chooses it (by the pixels of `read`, or of the whole
// bitmap when null); sources point at the rectangle's first pixel, unlit null when absent, equal
// to lit when the same pixels.
void draw_bitmap_rect(std::uint32_t* color, std::uint32_t* light, std::int32_t pitch,
                      const pixel_source& source, std::int32_t mode, std::uint8_t alpha,
                      const std::uint32_t* unlit, const std::uint32_t* lit,
                      std::int32_t source_pitch, std::uint32_t width, std::uint32_t height,
                      const rect<std::int32_t>* read = nullptr);

// draw_bitmap_rect mirrored left to right: target pixel (i, j) shows the source pixel i columns
// left of the first one (unlit and lit point at the first row's rightmost pixel read) and j rows
// below it (a negative source pitch goes up).
void draw_bitmap_rect_mirrored(std::uint32_t* color, std::uint32_t* light, std::int32_t pitch,
                               const pixel_source& source, std::int32_t mode, std::uint8_t alpha,
                               const std::uint32_t* unlit, const std::uint32_t* lit,
                               std::int32_t source_pitch, std::uint32_t width, std::uint32_t height,
                               const rect<std::int32_t>* read);

// draw_bitmap_rect at a pixel scale of 2: target pixel (i, j) of the width x height rectangle
// shows the source pixel (i + odd_x) / 2 columns right of the first (left with mirror_x) and
// (j + odd_y) / 2 rows below it (a negative source pitch goes up), odd_x and odd_y 0 or 1 (the
// rectangle starts in the middle of its first source pixel). Each source row is doubled once for
// the two target rows it makes, so the sources must not share memory with the planes written.
void draw_bitmap_rect_doubled(std::uint32_t* color, std::uint32_t* light, std::int32_t pitch,
                              const pixel_source& source, std::int32_t mode, std::uint8_t alpha,
                              const std::uint32_t* unlit, const std::uint32_t* lit,
                              std::int32_t source_pitch, std::uint32_t width, std::uint32_t height,
                              std::uint32_t odd_x, std::uint32_t odd_y, bool mirror_x,
                              const rect<std::int32_t>* read);

// The kind chosen as select_color_kind chooses it.
void draw_color_rect(std::uint32_t* color, std::uint32_t* light, std::int32_t pitch,
                     std::int32_t mode, std::uint32_t color0, std::uint32_t color1,
                     std::uint32_t width, std::uint32_t height);

}  // namespace tarvine::glimmora::software_driver
