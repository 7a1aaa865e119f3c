#pragma once

// The conversions between the straight R, G, B, A bytes of image files and the engine's
// premultiplied 0xAARRGGBB pixels (top byte transparency 255 − A, colour channels c × A / 255
// rounded down). Used by the PNG codec; in a header of their own so that their fast paths can be
// checked against the plain formulas on every value.

#include <array>
#include <cstddef>
#include <cstdint>

namespace tarvine::image_detail {

// ⌊x / 255⌋ for x up to 255 × 255, without a division.
constexpr std::uint32_t div255(std::uint32_t x) {
    return (x + 1 + (x >> 8)) >> 8;
}

// In place: the bytes R, G, B, A of each of `count` pixels become the premultiplied pixel.
void premultiply_rgba(unsigned int* pixels, std::size_t count) noexcept;

// In place: the first 3 × count bytes, R, G, B for each pixel, become opaque pixels 0x00RRGGBB.
void rgb_to_pixels(unsigned int* pixels, std::size_t count) noexcept;

// ⌈2^32 / a⌉ for a from 1 to 255, so that ⌊n / a⌋ = n × reciprocal[a] >> 32 for every n up to
// 255 × 255 + 254: the error, below 65279 / 2^32, never reaches the 1 / a that a fraction lacks.
inline constexpr std::array<std::uint64_t, 256> reciprocal = [] {
    std::array<std::uint64_t, 256> table{};
    for (std::uint64_t a = 1; a < 256; ++a)
        table[a] = ((std::uint64_t{1} << 32) + a - 1) / a;
    return table;
}();

// One premultiplied pixel as the four bytes R, G, B, A of a file. A colour channel c of a pixel of
// opacity A other than 0 and 255 becomes min(255, ⌈c × 255 / A⌉): rounding up makes decoding
// return exactly the pixel that was written, where rounding down would darken it by one at every
// save and load. Opaque and invisible pixels keep their channels as they are.
inline void unpremultiply_pixel(unsigned int pixel, unsigned char* rgba) {
    const std::uint32_t a = 255 - (pixel >> 24);
    std::uint32_t channels[3] = {(pixel >> 16) & 0xFF, (pixel >> 8) & 0xFF, pixel & 0xFF};
    if (a != 0 && a != 255) {
        for (std::uint32_t& c : channels) {
            const std::uint64_t rounded_up = (c * 255 + a - 1) * reciprocal[a] >> 32;
            c = rounded_up > 255 ? 255 : static_cast<std::uint32_t>(rounded_up);
        }
    }
    rgba[0] = static_cast<unsigned char>(channels[0]);
    rgba[1] = static_cast<unsigned char>(channels[1]);
    rgba[2] = static_cast<unsigned char>(channels[2]);
    rgba[3] = static_cast<unsigned char>(a);
}

}  // namespace tarvine::image_detail
