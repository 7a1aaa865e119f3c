/*
 * Converts four values at a time between floats and 16.16 integers; scaling by a power of two is
 * exact, so each direction rounds at most once, in the conversion between float and integer.
 */
#include "tarvine/glimmora/software/fixed_point.hpp"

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
    // The cast keeps 24 significant bits: 0x01000001 comes back as 256.0.
    for (std::size_t i = 0; i < values.size(); ++i)
        floats[i] = static_cast<float>(values[i]) * (1.0f / 65536.0f);
    return floats;
}

}  // namespace tarvine::glimmora
