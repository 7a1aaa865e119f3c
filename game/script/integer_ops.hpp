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

// The remainder takes the divisor's sign. A divisor of 0 raises division_by_zero; the one
// quotient that overflows, the smallest integer divided by -1, wraps back to itself (remainder
// 0) instead of trapping.
[[gnu::always_inline]] inline floored floored_divide(std::int32_t a, std::int32_t b) {
    if (b == 0) [[unlikely]]
        throw division_by_zero(a);
    if (b == -1)
        return {negate(a), 0};
    const std::int32_t q = a / b;
    const std::int32_t r = a % b;
    if (r != 0 && ((r < 0) != (b < 0)))
        return {q - 1, r + b};
    return {q, r};
}

// floored_divide by one divisor of 2 or more, known ahead: a multiplication by its 64-bit
// reciprocal instead of the processor's division, whose latency is several times longer and
// lies on the path of every loop that carries a value through `%` or `/`. The magnitude of the
// dividend is divided and the sign put back; the method gives exact unsigned 32-bit quotients
// and remainders for every dividend.
class constant_divisor {
public:
    static bool applies_to(std::int32_t divisor) noexcept { return divisor >= 2; }

    explicit constant_divisor(std::int32_t divisor) noexcept
        : divisor_(static_cast<std::uint32_t>(divisor)),
          reciprocal_(~std::uint64_t{0} / divisor_ + 1) {}

    [[gnu::always_inline]] floored divide(std::int32_t a) const noexcept {
        using wide = unsigned __int128;
        const bool negative = a < 0;
        const std::uint32_t magnitude =
            negative ? 0u - static_cast<std::uint32_t>(a) : static_cast<std::uint32_t>(a);
        const std::uint64_t fraction = reciprocal_ * magnitude;
        const auto q = static_cast<std::int32_t>(static_cast<wide>(reciprocal_) * magnitude >> 64);
        const auto r = static_cast<std::uint32_t>(static_cast<wide>(fraction) * divisor_ >> 64);
        if (!negative)
            return {q, static_cast<std::int32_t>(r)};
        if (r == 0)
            return {-q, 0};
        return {-q - 1, static_cast<std::int32_t>(divisor_ - r)};
    }

private:
    std::uint32_t divisor_;
    std::uint64_t reciprocal_;
};

}  // namespace tarvine::corvel::integer_ops
