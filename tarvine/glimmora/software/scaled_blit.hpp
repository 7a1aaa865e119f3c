#pragma once

// The scaled and transformed blit: a source rectangle of a bitmap drawn into a destination
// rectangle, nearest-neighbour, scaled, mirrored or turned through its corners (top-left,
// top-right, bottom-left, bottom-right; see setup_blit). Each row samples from the middle of
// its destination row and each pixel from the middle of its span, with floor-divided steps.
// Only the rows and columns inside the clip rectangle (which must lie inside the planes) are
// written; samples stay inside the part of the source the corners span.

#include <array>
#include <cstdint>

#include "tarvine/glimmora/primitives.hpp"
#include "tarvine/glimmora/render_state.hpp"
#include "tarvine/glimmora/software/fixed_point.hpp"

namespace tarvine::glimmora::software_driver {

class pixel_source;

// Prepares the unlit and lit sources under the render state (prepare_bitmap_sources; fetching a
// copy may throw before anything is written) and draws.
void draw_scaled(std::uint32_t* color, std::uint32_t* light, std::int32_t pitch,
                 pixel_source& source, const render_state& state,
                 const std::array<quad_corner, 4>& corners, const rect<std::int32_t>& clip);

// The kind chosen as select_bitmap_kind chooses it, then the walk. Unlit null means no unlit
// source; unlit equal to lit the same pixels.
void draw_bitmap_scaled(std::uint32_t* color, std::uint32_t* light, std::int32_t pitch,
                        const pixel_source& source, std::int32_t mode, std::uint8_t alpha,
                        const std::uint32_t* unlit, const std::uint32_t* lit,
                        std::int32_t source_width, const std::array<quad_corner, 4>& corners,
                        const rect<std::int32_t>& clip);

}  // namespace tarvine::glimmora::software_driver
