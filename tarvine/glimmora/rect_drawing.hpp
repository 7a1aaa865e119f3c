#pragma once

// Filled rectangles, lines and frames in a render context's local coordinates, drawn over (draw
// mode 0) within the context's clip. Each works on its own copy of the context.

#include <cstdint>

#include "tarvine/glimmora/primitives.hpp"
#include "tarvine/glimmora/render_context.hpp"

namespace tarvine::glimmora {

void fill_rect(render_context context, const rect<int>& r, std::uint32_t color);

// From (x, y) to (x + length, y + 1).
void draw_horizontal_line(const render_context& context, point start, int length,
                          std::uint32_t color);
// From (x, y) to (x + 1, y + length).
void draw_vertical_line(const render_context& context, point start, int length,
                        std::uint32_t color);

// The border pixels of r, each filled once (four runs that meet without overlapping); a
// rectangle 2 pixels wide or high or less is filled whole.
void draw_frame(const render_context& context, const rect<int>& r, std::uint32_t color);

}  // namespace tarvine::glimmora
