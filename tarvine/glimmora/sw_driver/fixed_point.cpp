/*
 * Converts groups of four values between float and 16.16 integers, and supplies the 64-bit pair
 * arithmetic that the edge walks use to step positions.
 */
#include "tarvine/glimmora/sw_driver/fixed_point.hpp"

#include "tarvine/util/rounding.hpp"

namespace tarvine::glimmora {

std::array<std::int32_t, 4> to_fixed_16_16(const std::array<float, 4>& values) {
    std::array<std::int32_t, 4> fixed;
    for (std::size_t i = 0; i < values.size(); ++i)
        fixed[i] = round_to_int(values[i] * 65536.0f);
    return fixed;
}

std::array<float, 4> from_fixed_16_16(const std::array<std::int32_t, 4>& values) {
    std::array<float, 4> floats;
    for (std::size_t i = 0; i < values.size(); ++i)
        floats[i] = static_cast<float>(values[i]) * (1.0f / 65536.0f);
    return floats;
}

namespace software_driver {

// The shift rounds toward minus infinity: -3 becomes -2, where -3 / 2 would give -1.
void halve_floor(wide_pair& p) {
    p.x >>= 1;
    p.y >>= 1;
}

void divide_floor(wide_pair& p, std::int64_t d) {
    p.x = floor_div(p.x, d);
    p.y = floor_div(p.y, d);
}

// Widened before the subtraction, since two 32-bit coordinates can lie further apart than 32 bits
// can hold.
std::array<std::int64_t, 4> corner_difference(const quad_corner& a, const quad_corner& b) {
    return {std::int64_t{a.x} - b.x, std::int64_t{a.y} - b.y, std::int64_t{a.u} - b.u,
            std::int64_t{a.v} - b.v};
}

void add_point(wide_pair& p, wide_pair q, std::int64_t times) {
    p.x += q.x * times;
    p.y += q.y * times;
}

}  // namespace software_driver

}  // namespace tarvine::glimmora
