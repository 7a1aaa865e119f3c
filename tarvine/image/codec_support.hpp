#pragma once

// Pieces shared by the image decoders and encoders of this folder; not for other users.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>

#include "tarvine/util/bin_stream.hpp"
#include "tarvine/util/multi_array.hpp"

namespace tarvine::image_detail {

using pixel_array = multi_array<unsigned int, 2>;

// The element count of a width × height array, refused with the array's own std::length_error
// (a negative side, or more elements than its 32-bit signed count holds) before a header's size
// is trusted with an allocation.
inline std::int32_t checked_pixel_count(std::int64_t width, std::int64_t height) {
    if (width < 0 || height < 0)
        throw std::length_error("multi_array: negative width or height");
    if (width * height > std::numeric_limits<std::int32_t>::max())
        throw std::length_error("multi_array: element count out of range");
    return static_cast<std::int32_t>(width * height);
}

// The next `count` bytes of the stream, which moves past them. Fails with "Read past end of
// stream." at the present position when fewer remain: a header can claim any size, and the
// pixels must be known to be there before an image is allocated for them.
inline const unsigned char* take_bytes(bin_istream& in, std::uint64_t count) {
    in.require(count);
    const auto* bytes = reinterpret_cast<const unsigned char*>(in.data().data() + in.position());
    in.seek(in.position() + count);
    return bytes;
}

inline std::uint32_t load_le16(const unsigned char* p) {
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8;
}

inline std::uint32_t load_le32(const unsigned char* p) {
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
           std::uint32_t{p[3]} << 24;
}

inline void store_le16(char* p, std::uint32_t value) {
    p[0] = static_cast<char>(value & 0xFF);
    p[1] = static_cast<char>((value >> 8) & 0xFF);
}

inline void store_le32(char* p, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

// A channel of `bits` bits spread over 0 to 255, truncating: 0 stays 0, the maximum becomes 255.
template <int bits>
constexpr std::uint32_t expand_channel(std::uint32_t value) {
    return value * 255 / ((1u << bits) - 1);
}

// Calls `visit(pixel)` for every element of the image, row by row from the top, each row from
// the left: the contiguous storage when the layout is canonical, positions otherwise. Writers
// walk positions so that the pixels they write always number width × height, as the header says.
template <class Visit>
void for_each_pixel(const pixel_array& image, Visit&& visit) {
    if (image.is_canonical()) {
        for (unsigned int pixel : image.elements)
            visit(pixel);
        return;
    }
    for (rectangle_iterator it(image.x0, image.y0, image.x1, image.y1); !it.at_end(); it.advance())
        visit(image(it.x, it.y));
}

}  // namespace tarvine::image_detail
