#pragma once

// The script's integer arithmetic: signed 32 bits, wrapping around, with floored division. The
// operators of values and the syntax tree's integer fast paths share it.

#include <cstdint>

#include "game/script/scripting_error.hpp"

namespace tarvine::corvel::integer_ops {

// Two's-complement wrap-around without signed overflow: unsigned arithmetic, read back signed.
inline std::int32_t add(std::int32_t a, std::int32_t b) noexcept {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

inline std::int32_t subtract(std::int32_t a, std::int32_t b) noexcept {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}

inline std::int32_t multiply(std::int32_t a, std::int32_t b) noexcept {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b));
}

inline std::int32_t negate(std::int32_t a) noexcept {
    return static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(a));
}

struct floored {
    std::int32_t quotient;
    std::int32_t remainder;
};

// The remainder takes the divisor's sign. A divisor of 0 raises "Scripting error"; the one
// quotient that overflows, the smallest integer divided by -1, wraps back to itself (remainder
// 0) instead of trapping.
[[gnu::always_inline]] inline floored floored_divide(std::int32_t a, std::int32_t b) {
    if (b == 0)
        throw scripting_error();
    if (b == -1)
        return {negate(a), 0};
    const std::int32_t q = a / b;
    const std::int32_t r = a % b;
    if (r != 0 && ((r < 0) != (b < 0)))
        return {q - 1, r + b};
    return {q, r};
}

}  // namespace tarvine::corvel::integer_ops
