#pragma once

// Enlarging a plane of 32-bit pixels by an integer factor: the Scale2x and Scale3x pixel-art
// rules and plain repetition. Each returns a new plane with its bounds at (0, 0) in canonical
// layout; the input is read by position from its minimum corner, whatever its layout, and is not
// changed. Pixels are compared as whole 32-bit values, transparency included. Enlarged sizes are
// checked in 64 bits: a side or an element count past INT32_MAX raises std::length_error before
// anything is allocated.

#include "tarvine/util/multi_array.hpp"

namespace tarvine {

using pixel_plane = multi_array<unsigned int, 2>;

// Twice the width and height. Neighbours beyond the border are the border pixels themselves.
pixel_plane scale2x(const pixel_plane& plane);

// Three times the width and height, with the same neighbourhood.
pixel_plane scale3x(const pixel_plane& plane);

// `factor` times the width and height, each pixel repeated. A plane without elements comes back
// with its bounds, offset and steps; factor 0 gives the empty array and 1 a copy. A negative
// factor raises std::invalid_argument.
pixel_plane scale_nearest(const pixel_plane& plane, int factor);

}  // namespace tarvine
