#pragma once

// W7T: a 16-bit RGB555 image whose top bit marks a transparent pixel. The file is "w7t" and a 0,
// two uint32 zeros, the width and height as big-endian uint16, then one little-endian uint16 per
// pixel, rows from the top; nothing follows the pixels.

#include <string>

#include "tarvine/util/multi_array.hpp"

namespace tarvine {

// Bytes after the last pixel are left unread. Raises tarvine::parse_error (empty stream name)
// "Not an w7t image file.", "Invalid w7t header." or "Read past end of stream." (also when the
// header claims more pixels than follow it), and std::length_error for more pixels than an image
// holds.
multi_array<unsigned int, 2> decode_w7t(const std::string& bytes);

// decode_w7t, then "Extra data past end of w7t file." when any byte follows the last pixel: the
// decoder the codec registry files under "w7t".
multi_array<unsigned int, 2> decode_w7t_file(const std::string& bytes);

// A pixel with any transparency becomes the transparent value 0x8000; the others keep the top five
// bits of each channel. Raises tarvine::data_error "Image too large for w7t." for a side above
// 65535, which the header cannot hold.
std::string encode_w7t(const multi_array<unsigned int, 2>& image);

}  // namespace tarvine
