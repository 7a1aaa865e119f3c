#pragma once

// The row kernels: one run of destination pixels of one row, sampled from a source in 16.16
// fixed point (bitmap_row_*) or painted with one or two colours (color_row_*), one kernel of
// each form per kind (kinds.hpp). Pixel i of a bitmap row samples the source at
// start + step / 2 + i * step (the half step rounded toward minus infinity), element
// (x >> 16) + pitch * (y >> 16). The kernels test no positions: callers keep every written pixel
// inside the planes and every sample inside the source. Each gives the result of handling the
// pixels one at a time in ascending order, also where the row it writes overlaps what it reads.

#include <cstdint>

#include "tarvine/glimmora/software/kinds.hpp"
#include "tarvine/glimmora/software/row_ops.hpp"

namespace tarvine::glimmora::software_driver {

class pixel_source;

#define TARVINE_SW_DECLARE_ONE(name, rule)                                                      \
    void bitmap_row_##name(std::uint32_t* row, const std::uint32_t* source, std::int32_t pitch, \
                           fixed_pair start, fixed_pair step, std::uint32_t count);             \
    void color_row_##name(std::uint32_t* row, std::uint32_t color, std::uint32_t count);
#define TARVINE_SW_DECLARE_MIX(name, rule)                                           \
    void bitmap_row_##name(std::uint32_t* color_row, const std::uint32_t* light_row, \
                           const std::uint32_t* unlit, const std::uint32_t* lit,     \
                           std::int32_t pitch, fixed_pair start, fixed_pair step,    \
                           std::uint32_t count);                                     \
    void color_row_##name(std::uint32_t* color_row, const std::uint32_t* light_row,  \
                          std::uint32_t color0, std::uint32_t color1, std::uint32_t count);
#define TARVINE_SW_DECLARE_LIT(name, rule)                                                 \
    void bitmap_row_##name(std::uint32_t* color_row, const std::uint32_t* light_row,       \
                           const std::uint32_t* lit, std::int32_t pitch, fixed_pair start, \
                           fixed_pair step, std::uint32_t count);                          \
    void color_row_##name(std::uint32_t* color_row, const std::uint32_t* light_row,        \
                          std::uint32_t color, std::uint32_t count);

TARVINE_SW_ONE_SOURCE_KINDS(TARVINE_SW_DECLARE_ONE)
TARVINE_SW_MIX_KINDS(TARVINE_SW_DECLARE_MIX)
TARVINE_SW_LIT_KINDS(TARVINE_SW_DECLARE_LIT)

#undef TARVINE_SW_DECLARE_ONE
#undef TARVINE_SW_DECLARE_MIX
#undef TARVINE_SW_DECLARE_LIT

// Draws one row with the kind that select_bitmap_kind chooses: modes 0 to 2 write the colour
// row, modes 3 to 6 the light row from the unlit source. Unlit null means no unlit source;
// unlit equal to lit means the same pixels.
void draw_bitmap_row(std::uint32_t* color_row, std::uint32_t* light_row, const pixel_source& source,
                     std::int32_t mode, std::uint8_t alpha, const std::uint32_t* unlit,
                     const std::uint32_t* lit, std::int32_t pitch, fixed_pair start,
                     fixed_pair step, std::uint32_t count);

// Draws one row with the kind that select_color_kind chooses.
void draw_color_row(std::uint32_t* color_row, std::uint32_t* light_row, std::int32_t mode,
                    std::uint32_t color0, std::uint32_t color1, std::uint32_t count);

}  // namespace tarvine::glimmora::software_driver
