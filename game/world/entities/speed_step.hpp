#pragma once

// Objects that move twice their speed each tick, in 1/8 pixel, take their step from here.

#include <algorithm>
#include <cstdint>

namespace tarvine::corvel {

// Twice the speed; a speed a script set near the 32-bit limit would overflow, and a move longer
// than any level could carry a position past 32 bits. 2^24 fine units a tick is already far
// beyond any level.
constexpr std::int32_t doubled_step(std::int32_t speed) noexcept {
    constexpr std::int64_t longest = std::int64_t{1} << 24;
    return static_cast<std::int32_t>(std::clamp(2 * std::int64_t{speed}, -longest, longest));
}

}  // namespace tarvine::corvel
