#pragma once

// PNG images held in memory, through libpng. Decoding gives premultiplied pixels in the engine's
// convention (top byte transparency), whatever the file's colour type and bit depth; encoding
// writes an 8-bit RGBA file with the text entries and the modification time of the properties. Both
// refuse sides above 131071 and more than 2^28 pixels.

#include <string>

#include "tarvine/image/image_properties.hpp"
#include "tarvine/util/multi_array.hpp"

namespace tarvine {

// Raises tarvine::data_error "Not a png." when the input does not begin with the PNG signature
// (as far as it goes), "Png error." for whatever libpng refuses (damaged, truncated or oversized
// files) and for empty input, which is a file cut short, not a picture of nothing;
// std::bad_alloc when libpng cannot start.
multi_array<unsigned int, 2> decode_png(const std::string& bytes);

// The size, the text entries (tEXt and zTXt converted from Latin-1 to UTF-8, iTXt as it is; a
// later entry replaces an earlier one of the same key) and the modification time (tIME, as written,
// without a time-zone shift; a date that does not exist is logged and left out). The whole image
// is decoded and checked on the way. Errors as decode_png, empty input included.
image_properties decode_png_properties(const std::string& bytes);

// Writes one uncompressed iTXt chunk per text entry, in key order, and always a tIME chunk: the
// properties' time to the second, or the current UTC time when it is not a date. A 0 × 0 image
// gives the empty string. Raises tarvine::data_error "Png error." for an image with only one side
// 0, one libpng could not read back (a side above 131071, more than 2^28 pixels) or a key libpng
// refuses; std::runtime_error when the current time is not available.
std::string encode_png(const multi_array<unsigned int, 2>& image,
                       const image_properties& properties);
std::string encode_png(const multi_array<unsigned int, 2>& image);

}  // namespace tarvine
