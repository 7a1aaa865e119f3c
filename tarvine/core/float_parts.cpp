#include "tarvine/core/float_parts.hpp"

#include <bit>
#include <limits>

namespace tarvine {

namespace {

constexpr std::uint64_t top_bit = std::uint64_t{1} << 63;
constexpr std::uint64_t quiet_nan_bits = 0x7FF8000000000000;
constexpr std::uint64_t signalling_nan_bits = 0x7FF4000000000000;
constexpr double largest = std::numeric_limits<double>::max();

// A right shift by any count: bits shifted past the end are gone, as with repeated small shifts.
template <typename U>
U shift_right(U value, std::int64_t count) {
    return count >= std::numeric_limits<U>::digits ? U{0} : static_cast<U>(value >> count);
}

// Parts of a subnormal whose raw fraction `raw` is not zero: the leading 1 at bit p stands for
// 2^(p + lowest_exponent), and the bits below it become the left-aligned fraction.
float_parts normalised_subnormal(std::uint8_t sign, std::uint64_t raw, std::int32_t lowest_exponent) {
    const int p = std::numeric_limits<std::uint64_t>::digits - 1 - std::countl_zero(raw);
    // Two steps: the leading 1 of bit 0 would need a shift by the full width.
    return float_parts(sign, p + lowest_exponent, (raw << (63 - p)) << 1);
}

}  // namespace

float_parts::float_parts(double x) : fp_class(FP_NAN), sign(std::signbit(x) ? 1 : 0) {
    if (std::isnan(x))
        return;
    if (x == 0) {
        fp_class = FP_ZERO;
        return;
    }
    if (x > largest || x < -largest) {
        fp_class = FP_INFINITE;
        return;
    }
    fp_class = FP_NORMAL;
    // Halving and doubling are exact, subnormals included.
    double m = std::fabs(x);
    std::int32_t n = 0;
    if (m >= 2) {
        while (m >= 2) {
            m /= 2;
            ++n;
        }
        exponent = n;
    } else {
        while (m < 1) {
            m *= 2;
            ++n;
        }
        exponent = -n;
    }
    fraction = static_cast<std::uint64_t>(std::ldexp(m - 1, 64));
}

float_parts::float_parts(std::uint8_t sign, std::int32_t exponent, std::uint64_t fraction)
    : fp_class(FP_NORMAL), sign(sign), exponent(exponent), fraction(fraction) {}

double float_parts::to_double() const {
    switch (fp_class) {
        case FP_INFINITE:
            return sign ? -std::numeric_limits<double>::infinity()
                        : std::numeric_limits<double>::infinity();
        case FP_ZERO:
            return sign ? -0.0 : 0.0;
        case FP_NAN:
            return std::bit_cast<double>((fraction & top_bit) ? quiet_nan_bits
                                                              : signalling_nan_bits);
        default:
            break;
    }
    double f = 0;
    for (int k = 1; k <= 64; ++k) {
        if (fraction & (top_bit >> (k - 1)))
            f += std::ldexp(1.0, -k);
    }
    return std::ldexp(1 + f, exponent) * (sign ? -1.0 : 1.0);
}

std::uint64_t float_parts::to_ieee_bits() const {
    const std::uint64_t s = std::uint64_t{sign} << 63;
    const std::uint64_t infinity = s | 0x7FF0000000000000;
    switch (fp_class) {
        case FP_INFINITE:
            return infinity;
        case FP_ZERO:
            return s;
        case FP_NAN:
            return s | quiet_nan_bits;
        default:
            break;
    }
    if (exponent >= 1024)
        return infinity;
    if (exponent >= -1022)
        return s | std::uint64_t(exponent + 1023) << 52 | fraction >> 12;
    const std::uint64_t b = (fraction >> 1) | top_bit;
    return s | shift_right(b, std::int64_t{-1023} - exponent) >> 12;
}

std::uint32_t float_parts::to_ieee_single_bits() const {
    const std::uint32_t s = std::uint32_t{sign} << 31;
    const std::uint32_t infinity = s | 0x7F800000;
    switch (fp_class) {
        case FP_INFINITE:
            return infinity;
        case FP_ZERO:
            return s;
        case FP_NAN:
            return s | 0x7FC00000;
        default:
            break;
    }
    if (exponent >= 128)
        return infinity;
    if (exponent >= -126)
        return s | std::uint32_t(exponent + 127) << 23 | static_cast<std::uint32_t>(fraction >> 41);
    const auto b = static_cast<std::uint32_t>(((fraction >> 1) | top_bit) >> 32);
    return s | shift_right(b, std::int64_t{-127} - exponent) >> 9;
}

float_parts float_parts::from_ieee_bits(std::uint64_t bits) {
    const auto sign = static_cast<std::uint8_t>(bits >> 63);
    const auto biased = static_cast<std::int32_t>((bits >> 52) & 0x7FF);
    const std::uint64_t raw = bits & 0x000FFFFFFFFFFFFF;
    float_parts parts;
    parts.sign = sign;
    if (biased == 0 && raw == 0) {
        parts.fp_class = FP_ZERO;
        return parts;
    }
    if (biased == 2047) {
        parts.fp_class = raw == 0 ? FP_INFINITE : FP_NAN;
        return parts;
    }
    if (biased == 0)
        return normalised_subnormal(sign, raw, -1074);
    return float_parts(sign, biased - 1023, raw << 12);
}

float_parts float_parts::from_ieee_single_bits(std::uint32_t bits) {
    const auto sign = static_cast<std::uint8_t>(bits >> 31);
    const auto biased = static_cast<std::int32_t>((bits >> 23) & 0xFF);
    const std::uint64_t raw = bits & 0x007FFFFF;
    float_parts parts;
    parts.sign = sign;
    if (biased == 0 && raw == 0) {
        parts.fp_class = FP_ZERO;
        return parts;
    }
    if (biased == 255) {
        parts.fp_class = raw == 0 ? FP_INFINITE : FP_NAN;
        return parts;
    }
    if (biased == 0)
        return normalised_subnormal(sign, raw, -149);
    return float_parts(sign, biased - 127, raw << 41);
}

std::uint64_t double_to_ieee_bits(double x) {
    const std::uint64_t s = std::signbit(x) ? top_bit : 0;
    if (std::isnan(x))
        return s | quiet_nan_bits;
    if (x == 0)
        return s;
    if (x > largest || x < -largest)
        return s | 0x7FF0000000000000;
    return float_parts(x).to_ieee_bits();
}

std::uint32_t double_to_ieee_single_bits(double x) {
    const std::uint32_t s = std::signbit(x) ? 0x80000000 : 0;
    if (std::isnan(x))
        return s | 0x7FC00000;
    if (x == 0)
        return s;
    if (x > largest || x < -largest)
        return s | 0x7F800000;
    return float_parts(x).to_ieee_single_bits();
}

namespace {

// Zeros and infinities keep their sign; every not-a-number becomes the signalling one.
template <typename Bits>
double from_pattern(Bits bits, int exponent_bits, int fraction_bits,
                    float_parts (*split)(Bits)) {
    const int sign_shift = exponent_bits + fraction_bits;
    const bool negative = (bits >> sign_shift) & 1;
    const Bits exponent_all = (Bits{1} << exponent_bits) - 1;
    const Bits biased = (bits >> fraction_bits) & exponent_all;
    const Bits raw = bits & ((Bits{1} << fraction_bits) - 1);
    if (biased == 0 && raw == 0)
        return negative ? -0.0 : 0.0;
    if (biased == exponent_all) {
        if (raw != 0)
            return std::bit_cast<double>(signalling_nan_bits);
        return negative ? -std::numeric_limits<double>::infinity()
                        : std::numeric_limits<double>::infinity();
    }
    return split(bits).to_double();
}

}  // namespace

double double_from_ieee_bits(std::uint64_t bits) {
    return from_pattern<std::uint64_t>(bits, 11, 52, &float_parts::from_ieee_bits);
}

double double_from_ieee_single_bits(std::uint32_t bits) {
    return from_pattern<std::uint32_t>(bits, 8, 23, &float_parts::from_ieee_single_bits);
}

}  // namespace tarvine
