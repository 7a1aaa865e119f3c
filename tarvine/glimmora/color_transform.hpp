#pragma once

// Colour transforms: a 3 x 4 matrix of 16-bit integers in units of 1/255 that maps a pixel's
// red, green and blue (three weights and one offset per output channel), and the key under which
// bitmap data caches its transformed copies.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>

#include <boost/rational.hpp>

namespace tarvine::glimmora {

struct color_transform {
    // The identity: weight 255 on the diagonal, every other entry 0.
    color_transform() = default;

    // Itself followed by `other`; the same as compose_color_transforms(*this, other).
    void append(const color_transform& other);

    // The pixel with its colour channels mapped and clamped to 0..255; the top byte
    // (transparency) is kept.
    std::uint32_t apply(std::uint32_t pixel) const;

    std::size_t hash() const;

    bool operator==(const color_transform&) const = default;

    // Rows red, green, blue of three weights (input red, green, blue) and an offset each: offsets
    // at 3, 7 and 11. The drivers read the entries by position.
    std::array<std::int16_t, 12> entries{255, 0, 0, 0, 0, 255, 0, 0, 0, 0, 255, 0};
};

static_assert(sizeof(color_transform) == 24);

// From a multiply, a tint and an add colour (0xAARRGGBB, top bytes ignored): each output channel
// gets the multiply channel on the diagonal, the tint channel spread over the grey weights
// 3/10, 6/10, 1/10 (each truncated) and the add channel as offset.
color_transform make_color_transform(std::uint32_t multiply, std::uint32_t tint, std::uint32_t add);

// The transform that applies `first` and then `second`. Products are formed in 64 bits and
// divided by 255 truncating toward zero; each entry keeps the low 16 bits of its result.
color_transform compose_color_transforms(const color_transform& first,
                                         const color_transform& second);

// Entry by entry (first * n + second * (d - n)) / d for t = n / d, truncating toward zero and
// keeping the low 16 bits: t = 1 gives `first`, t = 0 gives `second`.
color_transform interpolate_color_transforms(const color_transform& first,
                                             const color_transform& second,
                                             const boost::rational<int>& t);

// The key of the cache of transformed copies of a bitmap's pixels.
struct color_key {
    std::size_t hash() const;

    bool operator==(const color_key&) const = default;

    color_transform transform;
    std::uint8_t alpha = 255;  // opacity multiplier of the copy
    std::uint8_t mirror_x = 0;
    std::uint8_t mirror_y = 0;
    std::uint8_t swap_xy = 0;
    std::array<std::int32_t, 4> factors{1, 1, 1, 1};
};

}  // namespace tarvine::glimmora

template <>
struct std::hash<tarvine::glimmora::color_transform> {
    std::size_t operator()(const tarvine::glimmora::color_transform& t) const { return t.hash(); }
};

template <>
struct std::hash<tarvine::glimmora::color_key> {
    std::size_t operator()(const tarvine::glimmora::color_key& k) const { return k.hash(); }
};
