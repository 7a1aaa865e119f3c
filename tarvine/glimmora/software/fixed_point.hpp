#pragma once

// 16.16 fixed point: conversions from and to floats, and the integer steps of the edge walks.
//
// The walks keep their positions and steps in 64 bits: corners lie up to 65535 pixels apart,
// and such a difference in 16.16 does not fit 32 bits. Within 32 bits the results are those of
// 32-bit arithmetic.

#include <array>
#include <cstdint>

#include "tarvine/glimmora/primitives.hpp"

namespace tarvine::glimmora {

// One corner of a four-point draw: destination x, y in target pixels and source u, v in source
// pixels, all 16.16.
using quad_corner = fixed_vertex;

// Each value times 65536, rounded to the nearest integer with halves away from zero; a value
// whose fixed-point form does not fit 32 bits raises the rounding error of round_to_int.
std::array<std::int32_t, 4> to_fixed_16_16(const std::array<float, 4>& values);

// Each value times 2^-16.
std::array<float, 4> from_fixed_16_16(const std::array<std::int32_t, 4>& values);

namespace software_driver {

struct wide_pair {
    std::int64_t x = 0;
    std::int64_t y = 0;
    bool operator==(const wide_pair&) const = default;
};

// a / d rounded toward minus infinity; d is not 0.
constexpr std::int64_t floor_div(std::int64_t a, std::int64_t d) {
    const std::int64_t q = a / d;
    return (a % d != 0 && (a < 0) != (d < 0)) ? q - 1 : q;
}

// Each component halved toward minus infinity.
constexpr void halve_floor(wide_pair& p) {
    p.x >>= 1;
    p.y >>= 1;
}

// Each component divided by d toward minus infinity; d is not 0.
constexpr void divide_floor(wide_pair& p, std::int64_t d) {
    p.x = floor_div(p.x, d);
    p.y = floor_div(p.y, d);
}

// a - b in each of x, y, u, v.
constexpr std::array<std::int64_t, 4> corner_difference(const quad_corner& a,
                                                        const quad_corner& b) {
    return {std::int64_t{a.x} - b.x, std::int64_t{a.y} - b.y, std::int64_t{a.u} - b.u,
            std::int64_t{a.v} - b.v};
}

// p += q * times, component by component.
constexpr void add_point(wide_pair& p, wide_pair q, std::int64_t times = 1) {
    p.x += q.x * times;
    p.y += q.y * times;
}

}  // namespace software_driver

}  // namespace tarvine::glimmora
