#pragma once

// Conversions between pixel and level arrays, compositing and reduction. Pixels are premultiplied
// 0xAARRGGBB values with the transparency in the top byte. Inputs are read by position from
// their minimum corner, whatever their layout: element (x, y) of a result comes from
// (x0 + x, y0 + y) of the input. Every returned array has its bounds at (0, 0) in canonical
// layout, except the copies that a factor of 1 returns.

#include <cstdint>

#include "tarvine/util/multi_array.hpp"

namespace tarvine {

// Each level is the green byte of its pixel.
multi_array<unsigned char, 2> to_levels(const multi_array<unsigned int, 2>& pixels);

// Level v becomes the pixel between `level0` (v = 0) and `level255` (v = 255), linear in the
// premultiplied channels and in the opacity, each divided by 255 rounding down.
multi_array<unsigned int, 2> from_levels(const multi_array<unsigned char, 2>& levels,
                                         std::uint32_t level0, std::uint32_t level255);

// Draws `source` over `dest` with the source's minimum corner moved by (dx, dy): on the
// intersection each channel becomes s + d * t / 255 (t the source's transparency), saturated at
// 255 for sources whose colour exceeds their opacity, and the transparency t - (255 - d's) * t
// / 255.
void blend_over(multi_array<unsigned int, 2>& dest, const multi_array<unsigned int, 2>& source,
                std::int32_t dx, std::int32_t dy);

// Reduces by `factor` in both directions: width / factor by height / factor (each at least 1)
// elements, each the truncated mean, byte by byte for pixels, of a block of min(factor, width)
// by min(factor, height) elements; columns and rows past the last whole block are not used.
// Factor 1 or an array without elements gives a copy; a factor below 1 raises
// std::invalid_argument.
multi_array<unsigned int, 2> downscale(const multi_array<unsigned int, 2>& pixels,
                                       std::int32_t factor);
multi_array<unsigned char, 2> downscale(const multi_array<unsigned char, 2>& levels,
                                        std::int32_t factor);

}  // namespace tarvine
