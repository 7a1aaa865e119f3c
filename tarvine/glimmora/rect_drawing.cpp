/*
 * Draws rectangles, lines and frames as runs given to fill_rect, which narrows the clip to the run
 * and fills what is left, so a run of zero or negative length draws nothing.
 */
#include "tarvine/glimmora/rect_drawing.hpp"

#include <algorithm>
#include <limits>

namespace tarvine::glimmora {

namespace {

// start + length without overflowing: a run past the int range is cut there.
int end_of(int start, int length) {
    return static_cast<int>(std::clamp<std::int64_t>(std::int64_t{start} + length,
                                                     std::numeric_limits<int>::min(),
                                                     std::numeric_limits<int>::max()));
}

}  // namespace

void fill_rect(render_context context, const rect<int>& r, std::uint32_t color) {
    context.clip(r.x0, r.y0, r.x1, r.y1);
    context.fill(color, draw_mode::over);
}

void draw_horizontal_line(const render_context& context, point start, int length,
                          std::uint32_t color) {
    fill_rect(context, {start.x, start.y, end_of(start.x, length), end_of(start.y, 1)}, color);
}

void draw_vertical_line(const render_context& context, point start, int length,
                        std::uint32_t color) {
    fill_rect(context, {start.x, start.y, end_of(start.x, 1), end_of(start.y, length)}, color);
}

void draw_frame(const render_context& context, const rect<int>& r, std::uint32_t color) {
    // Subtracted in 64 bits, as opposite ends of the int range are further apart than an int can
    // hold.
    if (std::int64_t{r.x1} - r.x0 <= 2 || std::int64_t{r.y1} - r.y0 <= 2) {
        fill_rect(context, r, color);
        return;
    }
    // Each run stops one pixel short of the corner where the next one starts.
    fill_rect(context, {r.x0, r.y0, r.x1 - 1, r.y0 + 1}, color);
    // For (0, 0, 4, 3) the top and bottom runs take 3 pixels each and the sides 2 each, 10 in all,
    // leaving the 2 inner pixels alone.
    fill_rect(context, {r.x0 + 1, r.y1 - 1, r.x1, r.y1}, color);
    fill_rect(context, {r.x0, r.y0 + 1, r.x0 + 1, r.y1}, color);
    fill_rect(context, {r.x1 - 1, r.y0, r.x1, r.y1 - 1}, color);
}

}  // namespace tarvine::glimmora
