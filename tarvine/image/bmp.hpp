#pragma once

// Reads Windows and OS/2 bitmap files held in memory: uncompressed and bit-field files of 8 (with
// a palette), 15, 16, 24 and 32 bits per pixel. Every pixel it produces is opaque; whatever a
// file keeps in a fourth byte or beyond its channel masks is dropped. There is no BMP writer.

#include <string>

#include "tarvine/util/multi_array.hpp"

namespace tarvine {

// Raises tarvine::parse_error (empty stream name, the byte position): "Missing bmp file marker.",
// "Compressed BMP files not supported.", "Unsupported bmp file." (another bit depth, a negative
// width, or more pixels than an image holds), "Seek past end of stream." (pixel data or palette
// beyond the end) and "Read past end of stream." (also when the rows do not all follow).
multi_array<unsigned int, 2> decode_bmp(const std::string& bytes);

}  // namespace tarvine
