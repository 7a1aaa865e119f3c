#include "tarvine/glimmora/color_transform.hpp"

#include <algorithm>

#include <boost/container_hash/hash.hpp>

namespace tarvine::glimmora {

namespace {

std::int32_t channel(std::uint32_t color, int row) {
    return static_cast<std::int32_t>((color >> (16 - 8 * row)) & 0xff);
}

// Keeps the low 16 bits, as the entries are stored: transforms also come from streams, so
// results beyond 16 bits are possible and must not be undefined.
std::int16_t low_16_bits(std::int64_t value) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(value));
}

}  // namespace

color_transform make_color_transform(std::uint32_t multiply, std::uint32_t tint,
                                     std::uint32_t add) {
    color_transform t;
    for (int row = 0; row < 3; ++row) {
        const std::int32_t tint_c = channel(tint, row);
        std::int16_t* entry = &t.entries[4 * row];
        entry[0] = static_cast<std::int16_t>(3 * tint_c / 10);
        entry[1] = static_cast<std::int16_t>(6 * tint_c / 10);
        entry[2] = static_cast<std::int16_t>(tint_c / 10);
        entry[row] = static_cast<std::int16_t>(entry[row] + channel(multiply, row));
        entry[3] = static_cast<std::int16_t>(channel(add, row));
    }
    return t;
}

color_transform compose_color_transforms(const color_transform& first,
                                         const color_transform& second) {
    // The identity changes nothing either side (255 * x / 255 is x): every draw composes the
    // context's transform with its own, which is mostly the identity.
    const color_transform identity;
    if (first == identity)
        return second;
    if (second == identity)
        return first;
    const auto& a = first.entries;
    const auto& b = second.entries;
    color_transform c;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 4; ++j) {
            std::int64_t sum = 0;
            for (int k = 0; k < 3; ++k)
                sum += std::int64_t{b[4 * i + k]} * a[4 * k + j];
            sum /= 255;
            if (j == 3)
                sum += b[4 * i + 3];
            c.entries[4 * i + j] = low_16_bits(sum);
        }
    }
    return c;
}

void color_transform::append(const color_transform& other) {
    *this = compose_color_transforms(*this, other);
}

std::uint32_t color_transform::apply(std::uint32_t pixel) const {
    const std::int32_t r = channel(pixel, 0), g = channel(pixel, 1), b = channel(pixel, 2);
    std::uint32_t result = pixel & 0xff000000u;
    for (int row = 0; row < 3; ++row) {
        const std::int16_t* e = &entries[4 * row];
        // At most 3 * 32767 * 255 in magnitude: 32 bits suffice.
        const std::int32_t value = e[3] + (e[0] * r + e[1] * g + e[2] * b) / 255;
        result |= static_cast<std::uint32_t>(std::clamp(value, 0, 255)) << (16 - 8 * row);
    }
    return result;
}

std::size_t color_transform::hash() const {
    return boost::hash_range(entries.begin(), entries.end());
}

color_transform interpolate_color_transforms(const color_transform& first,
                                             const color_transform& second,
                                             const boost::rational<int>& t) {
    // The rational is kept in lowest terms with a positive denominator; its parts may be near
    // the int limits, so d - n and the products need 64 bits.
    const std::int64_t n = t.numerator(), d = t.denominator();
    color_transform c;
    for (std::size_t i = 0; i < c.entries.size(); ++i)
        c.entries[i] = low_16_bits((first.entries[i] * n + second.entries[i] * (d - n)) / d);
    return c;
}

std::size_t color_key::hash() const {
    std::size_t seed = transform.hash();
    boost::hash_combine(seed, alpha);
    boost::hash_combine(seed, mirror_x);
    boost::hash_combine(seed, mirror_y);
    boost::hash_combine(seed, swap_xy);
    boost::hash_range(seed, factors.begin(), factors.end());
    return seed;
}

}  // namespace tarvine::glimmora
