#pragma once

// The engine's own image file: the 16-byte signature "Quorvell bitmap\0", an int32 version 0, the
// int32 width and height, then every pixel as a little-endian uint32 exactly as the engine holds
// it (0xAARRGGBB, top byte transparency), row by row from the top. Readers take sides up to
// 131071; the writer refuses larger ones, so whatever it writes reads back.

#include <string>

#include "tarvine/util/multi_array.hpp"

namespace tarvine {

// Raises tarvine::data_error "Unreasonably large bitmap." for a side above 131071.
std::string encode_bitmap(const multi_array<unsigned int, 2>& image);

// Raises tarvine::parse_error naming the stream "Anonymous bitmap" and the byte position: "Not a
// quorvell bitmap.", "Unsupported bitmap version.", "Unreasonably large bitmap." (a side above
// 131071, also a negative one, or more pixels than an image holds), "Read past end of stream."
// and "Extra data past end of bitmap.".
multi_array<unsigned int, 2> decode_bitmap(const std::string& bytes);

}  // namespace tarvine
