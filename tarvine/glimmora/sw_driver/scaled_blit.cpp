/*
 * Draws a bitmap stretched between four corners, one span per row. The first entry gets the planes
 * and their pitch from the pixel source and passes them to the second, which selects a kind,
 * limits the samples to the drawn part of the source and lets the trapezoid walk call the drawer
 * of that kind's rule.
 */
#include "tarvine/glimmora/sw_driver/scaled_blit.hpp"

#include "tarvine/glimmora/sw_driver/draw_sources.hpp"
#include "tarvine/glimmora/sw_driver/edge_walks.hpp"
#include "tarvine/glimmora/sw_driver/kinds.hpp"
#include "tarvine/glimmora/sw_driver/pixel_source.hpp"
#include "tarvine/glimmora/sw_driver/spans.hpp"

namespace tarvine::glimmora::software_driver {

void draw_scaled(std::uint32_t* color, std::uint32_t* light, std::int32_t pitch,
                 pixel_source& source, const render_state& state,
                 const std::array<quad_corner, 4>& corners, const rect<std::int32_t>& clip) {
    const std::optional<bitmap_sources> s = prepare_bitmap_sources(source, state);
    if (s)
        draw_bitmap_scaled(color, light, pitch, source, static_cast<std::int32_t>(state.mode),
                           state.alpha, s->unlit, s->lit, s->pitch, corners, clip);
}

void draw_bitmap_scaled(std::uint32_t* color, std::uint32_t* light, std::int32_t pitch,
                        const pixel_source& source, std::int32_t mode, std::uint8_t alpha,
                        const std::uint32_t* unlit, const std::uint32_t* lit,
                        std::int32_t source_width, const std::array<quad_corner, 4>& corners,
                        const rect<std::int32_t>& clip) {
    // bounds_of needs both source sides above 0.
    if (clip.x0 >= clip.x1 || clip.y0 >= clip.y1 || source.width() <= 0 || source.height() <= 0)
        return;
    const std::optional<kind> k = select_bitmap_kind(mode, alpha, source, relation_of(unlit, lit));
    if (!k)
        return;
    // The target carries the clip's columns only; the walk itself keeps to the clip's rows.
    const detail::span_target target{writes_light(*k) ? light : color, light, pitch, clip.x0,
                                     clip.x1};
    detail::span_source from{unlit, lit, source_width,
                             detail::bounds_of(corners.data(), 4, source.width(), source.height())};
    with_rule(*k, [&]<class R>() {
        // The order depends on whether the rule R reads light, so it is set here, where R is
        // known, and before the drawer is built from it.
        from.order =
            detail::ordering_of(target, clip, from, source.height(), detail::reads_light<R>);
        detail::walk_trapezoid(corners.data(), clip, detail::bitmap_drawer<R>{target, from});
    });
}

}  // namespace tarvine::glimmora::software_driver
