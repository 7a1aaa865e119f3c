#pragma once

// What every drawing routine draws from: for a bitmap, its colour pixels under the render
// state's unlit and lit colour transforms with the draw's alpha (cached copies, or the own
// pixels with a tint applied as they are read); without a bitmap, the two colours those
// transforms give opaque white.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "tarvine/glimmora/primitives.hpp"
#include "tarvine/glimmora/render_state.hpp"
#include "tarvine/glimmora/software/kinds.hpp"
#include "tarvine/glimmora/software/row_tint.hpp"

namespace tarvine::glimmora::software_driver {

class pixel_source;

struct bitmap_sources {
    const std::uint32_t* unlit;  // pixel (0, 0) of the unlit copy; null when absent
    const std::uint32_t* lit;    // pixel (0, 0) of the lit copy
    source_relation relation;
    std::int32_t pitch;  // the source's width
    // Applied to every sample of the source read; none where absent.
    std::optional<row_tint> unlit_tint{}, lit_tint{};
};

// The sources of a draw whose pointers stand for themselves: the relation from the pointers,
// no tints.
bitmap_sources plain_sources(const std::uint32_t* unlit, const std::uint32_t* lit,
                             std::int32_t pitch);

// The rows of the clip rectangle in both planes of a target (pixel (0, 0) of each, one pitch).
struct written_rows {
    const std::uint32_t* color;
    const std::uint32_t* light;
    std::int32_t pitch;
    rect<std::int32_t> clip;
};

// Whether the rows of the clip rectangle of a plane share memory with count elements from
// `other`; a negative pitch counts as sharing.
bool rows_overlap(const std::uint32_t* plane, std::int32_t pitch, const rect<std::int32_t>& clip,
                  const std::uint32_t* other, std::size_t count);

// The unlit source is absent when colour transform 0 is all zero and the mode is over or add:
// the unlit version is then black, and only the lit copy is fetched. Equal transforms fetch one
// copy. Given the rows a draw writes, a key that row_tint_of turns into a tint and that the
// source was not asked about before (pixel_source::asked_before) makes no copy: the source is
// the bitmap's own plane with that tint, unless the draw writes that plane.
// Nothing when the source is empty or a copy is not laid out as width x height pixels from
// (0, 0), rows following each other. Fetching a copy may throw (allocation).
std::optional<bitmap_sources> prepare_bitmap_sources(pixel_source& source,
                                                     const render_state& state,
                                                     const written_rows* written = nullptr);

// Colour i is colour transform i applied to opaque white, then scaled by the alpha: both with
// the top byte 255 - alpha.
std::array<std::uint32_t, 2> prepare_colors(const render_state& state);

}  // namespace tarvine::glimmora::software_driver
