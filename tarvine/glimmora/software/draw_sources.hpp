#pragma once

// What every drawing routine draws from: for a bitmap, its colour pixels under the render
// state's unlit and lit colour transforms with the draw's alpha (cached copies); without a
// bitmap, the two colours those transforms give opaque white.

#include <array>
#include <cstdint>
#include <optional>

#include "tarvine/glimmora/render_state.hpp"
#include "tarvine/glimmora/software/kinds.hpp"

namespace tarvine::glimmora::software_driver {

class pixel_source;

struct bitmap_sources {
    const std::uint32_t* unlit;  // pixel (0, 0) of the unlit copy; null when absent
    const std::uint32_t* lit;    // pixel (0, 0) of the lit copy
    source_relation relation;
    std::int32_t pitch;  // the source's width
};

// The unlit source is absent when colour transform 0 is all zero and the mode is over or add:
// the unlit version is then black, and only the lit copy is fetched. Equal transforms fetch one
// copy. Nothing when the source is empty or a copy is not laid out as width x height pixels
// from (0, 0), rows following each other. Fetching a copy may throw (allocation).
std::optional<bitmap_sources> prepare_bitmap_sources(pixel_source& source,
                                                     const render_state& state);

// Colour i is colour transform i applied to opaque white, then scaled by the alpha: both with
// the top byte 255 - alpha.
std::array<std::uint32_t, 2> prepare_colors(const render_state& state);

}  // namespace tarvine::glimmora::software_driver
