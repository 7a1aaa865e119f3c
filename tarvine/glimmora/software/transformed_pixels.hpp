#pragma once

// The colour-transformed copies of a bitmap's colour plane that the pixel routines draw from.

#include <cstdint>

#include "tarvine/glimmora/color_transform.hpp"
#include "tarvine/util/multi_array.hpp"

namespace tarvine::glimmora::software_driver {

// A new plane: the source plane copied, mirrored left to right (key.mirror_x), top to bottom
// (key.mirror_y), turned a quarter clockwise (key.swap_xy: pixel (x, y) of a W x H plane lands on
// (H - 1 - y, x) of an H x W plane with bounds from (0, 0)), then each element's colour channels
// mapped by the key's transform with its offsets weighed by the pixel's opacity, then scaled with
// its opacity by the key's alpha. Channels are clamped to 0 .. 255 - t, t the element's top
// byte, so that a large or negative sum stays in its own byte and the pixel premultiplied.
// Allocation failures propagate.
multi_array<unsigned int, 2> make_transformed_pixels(const multi_array<unsigned int, 2>& source,
                                                     const color_key& key);

namespace detail {

// One element under a transform (weights in 1/255, offsets weighed by the opacity), clamped;
// the oracle of the vector loop.
std::uint32_t transform_pixel(std::uint32_t pixel, const color_transform& transform);

}  // namespace detail

}  // namespace tarvine::glimmora::software_driver
