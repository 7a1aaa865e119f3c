#pragma once

// KMR: a 16-bit RGB565 image without transparency. The file is the four bytes "KMR" 0x10, the
// int32 width and height, then one little-endian uint16 per pixel, rows from the top; bytes after
// the last pixel are ignored. There is no KMR writer.

#include <string>

#include "tarvine/util/multi_array.hpp"

namespace tarvine {

// Every pixel is opaque. Raises tarvine::parse_error (empty stream name) "Not a kmr image file."
// or "Read past end of stream." (also when the header claims more pixels than follow it), and
// std::length_error for a negative side or more pixels than an image holds.
multi_array<unsigned int, 2> decode_kmr(const std::string& bytes);

}  // namespace tarvine
