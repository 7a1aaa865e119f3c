/*
 * Gives targets their default behaviour: integer rectangles are converted to float and passed to
 * the float forms each target implements, while optional operations do nothing or log, the clipped
 * quad then being drawn whole. fill_quad folds its colour into its own copy of the state and ends
 * in the target's draw_quad.
 */
#include "tarvine/glimmora/render_target.hpp"

#include "tarvine/core/log.hpp"

namespace tarvine::glimmora {

render_target::~render_target() = default;

void render_target::draw(const bitmap& source, const rect<int>& destination,
                         const rect<int>& source_rect, const render_state& state) {
    draw(source, to_float(destination), to_float(source_rect), state);
}

void render_target::fill(std::uint32_t color, const std::optional<rect<int>>& area,
                         const render_state& state) {
    // The float type selects the other overload; passing area on would call this one again. An
    // absent area stays absent.
    std::optional<rect<float>> float_area;
    if (area)
        float_area = to_float(*area);
    fill(color, float_area, state);
}

void render_target::render_reflection(const rect<int>&, int) {}

void render_target::draw_quad_clipped(const fixed_quad& vertices, const bitmap* source,
                                      const render_state& state, const rect<int>&) {
    log_message(3, "Clipping not implemented");
    draw_quad(vertices, source, state);
}

void render_target::draw_mesh(std::size_t, const fixed_vertex*, std::size_t, const std::uint16_t*,
                              const bitmap*, const render_state&, const rect<int>&) {
    log_message(3, "Mesh rendering not implemented");
}

void render_target::fill(std::uint32_t color, const std::optional<rect<int>>& area) {
    fill(color, area, render_state());
}

void render_target::fill_quad(const fixed_quad& vertices, std::uint32_t color, const bitmap* source,
                              render_state state) {
    // The top byte counts transparency, so 0 keeps the alpha. With 128 there, an alpha of 200
    // becomes 200 * 127 / 255 = 99, rounded down.
    const unsigned transparency = color >> 24;
    state.alpha = static_cast<std::uint8_t>(state.alpha * (255 - transparency) / 255);
    const color_transform multiply = make_color_transform(color, 0, 0);
    for (auto& transform : state.transforms)
        transform = compose_color_transforms(multiply, transform);
    draw_quad(vertices, source, state);
}

}  // namespace tarvine::glimmora
