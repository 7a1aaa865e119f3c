/*
 * Draws polygons from a bitmap or from a pair of colours, clipped or not. The entry points funnel
 * into bitmap_polygon or color_polygon, which settle on a drawer once per polygon and hand it to
 * scan_polygon for the edge walk. Those that take a render_state and a possibly null source go
 * through polygon, which first derives the colours or source planes; the rest receive them ready.
 * Unclipped variants pass detail::unclipped together with a false flag, and the two must stay
 * paired.
 */
#include "tarvine/glimmora/software/polygon.hpp"

#include "tarvine/glimmora/software/draw_sources.hpp"
#include "tarvine/glimmora/software/edge_walks.hpp"
#include "tarvine/glimmora/software/kinds.hpp"
#include "tarvine/glimmora/software/pixel_source.hpp"
#include "tarvine/glimmora/software/spans.hpp"

namespace tarvine::glimmora::software_driver {

namespace {

// The upper bounds are exclusive, so x from 0 to 13 with y from 4 to 4 holds no pixel; reversed
// bounds count as empty too.
bool empty(const rect<std::int32_t>& r) {
    return r.x0 >= r.x1 || r.y0 >= r.y1;
}

// The clipped walk moves edges taken up above the current row down to it; the unclipped one
// starts them at their own first row.
void bitmap_polygon(std::uint32_t* color, std::uint32_t* light, std::int32_t pitch,
                    const pixel_source& source, std::int32_t mode, std::uint8_t alpha,
                    const bitmap_sources& sources, const quad_corner* corners, int count,
                    const rect<std::int32_t>& clip, bool clipped) {
    // The drawer's type depends on the draw, so the walk is passed as a generic lambda and
    // compiled for each drawer type it is called with.
    detail::with_bitmap_drawer(color, light, pitch, source, mode, alpha, sources, corners, count,
                               clip, [&](const auto& drawer) {
                                   detail::scan_polygon<true>(corners, count, clip, clipped,
                                                              drawer);
                               });
}

void color_polygon(std::uint32_t* color, std::uint32_t* light, std::int32_t pitch,
                   std::int32_t mode, std::uint32_t color0, std::uint32_t color1,
                   const quad_corner* corners, int count, const rect<std::int32_t>& clip,
                   bool clipped) {
    // Unclipped calls pass through this test as well, so detail::unclipped has to be a non-empty
    // rectangle.
    if (count <= 0 || empty(clip))
        return;
    // Mode 0 with both colours 0x80000000 gives over: they are equal and the top byte of color0 is
    // not 0. A mode outside 0 to 6 gives no kind, and the call ends without drawing.
    const std::optional<kind> k = select_color_kind(mode, color0, color1);
    if (!k)
        return;
    // The first plane is the one written: light for mode 3, colour for mode 0. The light plane is
    // passed in either case because the mix kinds weigh their two colours by it. Only the
    // horizontal limits go in here; the vertical ones reach the walk through clip.
    const detail::span_target target{writes_light(*k) ? light : color, light, pitch, clip.x0,
                                     clip.x1};
    // Turns the run-time kind into the type R, so the pixel rule is fixed at compile time inside
    // the drawer instead of being looked up for each pixel.
    with_color_rule(*k, [&]<class R>() {
        detail::scan_polygon<false>(corners, count, clip, clipped,
                                    detail::color_drawer<R>{target, color0, color1});
    });
}

void polygon(std::uint32_t* color, std::uint32_t* light, std::int32_t pitch, pixel_source* source,
             const render_state& state, const quad_corner* corners, int count,
             const rect<std::int32_t>& clip, bool clipped) {
    const auto mode = static_cast<std::int32_t>(state.mode);
    // Without a bitmap the colours come from the state alone. This branch must return, as the code
    // below dereferences source.
    if (source == nullptr) {
        const auto colors = prepare_colors(state);
        color_polygon(color, light, pitch, mode, colors[0], colors[1], corners, count, clip,
                      clipped);
        return;
    }
    // The unclipped walk writes where its corners say, so it draws from copies.
    const written_rows written{color, light, pitch, clip};
    // The address of the local is handed over only for a clipped draw, where clip really limits
    // the rows and columns written; null tells the preparation that no such limit is known.
    const std::optional<bitmap_sources> s =
        prepare_bitmap_sources(*source, state, clipped ? &written : nullptr);
    // An empty result means there is nothing to draw.
    if (s)
        bitmap_polygon(color, light, pitch, *source, mode, state.alpha, *s, corners, count, clip,
                       clipped);
}

}  // namespace

// No plane size is passed and nothing limits the writes, so the caller must make sure that the
// area the corners span lies inside the planes.
void draw_polygon(std::uint32_t* color, std::uint32_t* light, std::int32_t pitch,
                  pixel_source* source, const render_state& state, const quad_corner* corners,
                  int count) {
    polygon(color, light, pitch, source, state, corners, count, detail::unclipped, false);
}

// The clip is the only limit on what is written, so it has to lie within the planes; the corners
// themselves may lie outside it.
void draw_polygon_clipped(std::uint32_t* color, std::uint32_t* light, std::int32_t pitch,
                          pixel_source* source, const render_state& state,
                          const quad_corner* corners, int count, const rect<std::int32_t>& clip) {
    polygon(color, light, pitch, source, state, corners, count, clip, true);
}

// Skips the preparation step, so one set of sources can serve several polygons. Only the mode and
// alpha are read from state here: its colour transforms have no effect unless sources was already
// made with them.
void draw_prepared_polygon_clipped(std::uint32_t* color, std::uint32_t* light, std::int32_t pitch,
                                   const pixel_source& source, const render_state& state,
                                   const bitmap_sources& sources, const quad_corner* corners,
                                   int count, const rect<std::int32_t>& clip) {
    bitmap_polygon(color, light, pitch, source, static_cast<std::int32_t>(state.mode), state.alpha,
                   sources, corners, count, clip, true);
}

// The const source can answer questions about size and pixel class but cannot hand out planes, so
// the pixels come from unlit and lit, with rows source_pitch apart. They should match what source
// reports, since its answers influence the choice of kind.
void draw_bitmap_polygon(std::uint32_t* color, std::uint32_t* light, std::int32_t pitch,
                         const pixel_source& source, std::int32_t mode, std::uint8_t alpha,
                         const std::uint32_t* unlit, const std::uint32_t* lit,
                         std::int32_t source_pitch, const quad_corner* corners, int count) {
    bitmap_polygon(color, light, pitch, source, mode, alpha,
                   plain_sources(unlit, lit, source_pitch), corners, count, detail::unclipped,
                   false);
}

void draw_bitmap_polygon_clipped(std::uint32_t* color, std::uint32_t* light, std::int32_t pitch,
                                 const pixel_source& source, std::int32_t mode, std::uint8_t alpha,
                                 const std::uint32_t* unlit, const std::uint32_t* lit,
                                 std::int32_t source_pitch, const quad_corner* corners, int count,
                                 const rect<std::int32_t>& clip) {
    bitmap_polygon(color, light, pitch, source, mode, alpha,
                   plain_sources(unlit, lit, source_pitch), corners, count, clip, true);
}

// There is no render_state to apply, so alpha and colour transforms must already be in both
// colours. Their top byte is transparency: 0x00ffffff is opaque white.
void draw_color_polygon(std::uint32_t* color, std::uint32_t* light, std::int32_t pitch,
                        std::int32_t mode, std::uint32_t color0, std::uint32_t color1,
                        const quad_corner* corners, int count) {
    color_polygon(color, light, pitch, mode, color0, color1, corners, count, detail::unclipped,
                  false);
}

void draw_color_polygon_clipped(std::uint32_t* color, std::uint32_t* light, std::int32_t pitch,
                                std::int32_t mode, std::uint32_t color0, std::uint32_t color1,
                                const quad_corner* corners, int count,
                                const rect<std::int32_t>& clip) {
    color_polygon(color, light, pitch, mode, color0, color1, corners, count, clip, true);
}

}  // namespace tarvine::glimmora::software_driver
