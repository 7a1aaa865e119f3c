/*
 * Draws a bitmap through four corners in two steps: the sources are settled first, then one walk
 * over the trapezoid hands its spans to a drawer chosen for the whole draw. Both entry points end
 * in the same helper and differ only in where the unlit and lit pixels come from.
 */
#include "tarvine/glimmora/software/scaled_blit.hpp"

#include "tarvine/glimmora/software/draw_sources.hpp"
#include "tarvine/glimmora/software/edge_walks.hpp"
#include "tarvine/glimmora/software/kinds.hpp"
#include "tarvine/glimmora/software/pixel_source.hpp"
#include "tarvine/glimmora/software/spans.hpp"

namespace tarvine::glimmora::software_driver {

namespace {

void scaled_blit_scaled(std::uint32_t* color, std::uint32_t* light, std::int32_t pitch,
                        const pixel_source& source, std::int32_t mode, std::uint8_t alpha,
                        const bitmap_sources& sources, const std::array<quad_corner, 4>& corners,
                        const rect<std::int32_t>& clip) {
    // The drawer cuts spans to the clip's columns only, so the walk gets the clip too and has to
    // keep to its rows.
    detail::with_bitmap_drawer(
        color, light, pitch, source, mode, alpha, sources, corners.data(), 4, clip,
        [&](const auto& drawer) { detail::scan_trapezoid(corners.data(), clip, drawer); });
}

}  // namespace

void draw_scaled(std::uint32_t* color, std::uint32_t* light, std::int32_t pitch,
                 pixel_source& source, const render_state& state,
                 const std::array<quad_corner, 4>& corners, const rect<std::int32_t>& clip) {
    const written_rows written{color, light, pitch, clip};
    // Must outlive the walk, whose span source points at the tints held in here. Empty means
    // nothing is drawn.
    const std::optional<bitmap_sources> s = prepare_bitmap_sources(source, state, &written);
    if (s)
        scaled_blit_scaled(color, light, pitch, source, static_cast<std::int32_t>(state.mode),
                           state.alpha, *s, corners, clip);
}

void draw_bitmap_scaled(std::uint32_t* color, std::uint32_t* light, std::int32_t pitch,
                        const pixel_source& source, std::int32_t mode, std::uint8_t alpha,
                        const std::uint32_t* unlit, const std::uint32_t* lit,
                        std::int32_t source_width, const std::array<quad_corner, 4>& corners,
                        const rect<std::int32_t>& clip) {
    // Samples come from the given planes, but their bounds come from the source's width and
    // height, so the planes must cover that size.
    scaled_blit_scaled(color, light, pitch, source, mode, alpha,
                       plain_sources(unlit, lit, source_width), corners, clip);
}

}  // namespace tarvine::glimmora::software_driver
