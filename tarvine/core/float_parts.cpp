/*
 * Converts between doubles, their sign, exponent and fraction parts, and binary64 or binary32
 * patterns. One packing and one splitting routine serve both formats, which differ only in the two
 * field widths passed in. Encoding a double settles not-a-numbers, zeros and infinities first and
 * sends the rest through float_parts and pack. Decoding takes the fields apart, settles the same
 * special cases, and lets to_double rebuild the value.
 */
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
    // Shifting by the full width or more is undefined in C++, so such counts give 0 directly. The
    // count must not be negative.
    return count >= std::numeric_limits<U>::digits ? U{0} : static_cast<U>(value >> count);
}

// Parts of a subnormal whose raw fraction `raw` is not zero: the leading 1 at bit p stands for
// 2^(p + lowest_exponent), and the bits below it become the left-aligned fraction.
float_parts normalised_subnormal(std::uint8_t sign, std::uint64_t raw,
                                 std::int32_t lowest_exponent) {
    // Index of the highest set bit. For raw = 5 there are 61 leading zeros, so p = 2; the fraction
    // becomes 2^62, a quarter, and 1.25 * 2^2 is 5 again.
    const int p = std::numeric_limits<std::uint64_t>::digits - 1 - std::countl_zero(raw);
    // Two steps: the leading 1 of bit 0 would need a shift by the full width.
    return float_parts(sign, p + lowest_exponent, (raw << (63 - p)) << 1);
}

}  // namespace

float_parts::float_parts(double x) : fp_class(FP_NAN), sign(std::signbit(x) ? 1 : 0) {
    // A not-a-number leaves with its sign and fraction 0, so to_double later gives the signalling
    // form.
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
        // The smallest subnormal, 2^-1074, takes 1074 rounds and ends with m = 1 and exponent
        // -1074.
        while (m < 1) {
            m *= 2;
            ++n;
        }
        exponent = -n;
    }
    // For x = 6, two halvings leave m = 1.5 and exponent 2, and the fraction is 0.5 * 2^64 = 2^63.
    // As m is below 2, the product stays below 2^64 and fits.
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
    // Bit 63 adds 1/2, bit 62 adds 1/4 and so on: a fraction with just these two set gives f =
    // 0.75, and with exponent 1 and sign 1 the result is -3.5.
    for (int k = 1; k <= 64; ++k) {
        if (fraction & (top_bit >> (k - 1)))
            f += std::ldexp(1.0, -k);
    }
    return std::ldexp(1 + f, exponent) * (sign ? -1.0 : 1.0);
}

namespace {

// Packs parts into a binary64 or binary32 pattern. Bits beyond the format's fraction are
// dropped, so rounding is always toward zero.
std::uint64_t pack(const float_parts& parts, int exponent_bits, int fraction_bits) {
    // The sign sits above both fields: bit 63 for widths 11 and 52, bit 31 for 8 and 23.
    const std::uint64_t s = std::uint64_t{parts.sign} << (exponent_bits + fraction_bits);
    const std::uint64_t exponent_all_ones = ((std::uint64_t{1} << exponent_bits) - 1)
                                            << fraction_bits;
    // 1023 for 11 exponent bits, 127 for 8. It is also the largest exponent of a finite value, as
    // the range check below uses.
    const std::int32_t bias = (1 << (exponent_bits - 1)) - 1;
    const std::uint64_t infinity = s | exponent_all_ones;
    switch (parts.fp_class) {
        case FP_INFINITE:
            return infinity;
        case FP_ZERO:
            return s;
        case FP_NAN:
            // Setting the top fraction bit keeps the pattern distinct from infinity, whatever the
            // parts' fraction holds.
            return infinity | std::uint64_t{1} << (fraction_bits - 1);
        default:
            break;
    }
    if (parts.exponent > bias)
        return infinity;
    if (parts.exponent >= 1 - bias) {
        // 6 as binary32 has exponent 2, stored as 129, and fraction 2^63, moved down by 41 to
        // 2^22: together 0x40C00000.
        return s | std::uint64_t(parts.exponent + bias) << fraction_bits |
               parts.fraction >> (64 - fraction_bits);
    }
    // Subnormal: the leading 1 comes back and everything moves down to the lowest exponent.
    const std::uint64_t b = (parts.fraction >> 1) | top_bit;
    // In binary32, 2^-149 is shifted by -127 + 149 = 22 and then by 41, which brings bit 63 down
    // to bit 0, the smallest subnormal; 2^-150 goes one further and leaves a signed zero. The
    // 64-bit subtraction cannot overflow even for the lowest exponent.
    return s | shift_right(b, std::int64_t{-bias} - parts.exponent) >> (64 - fraction_bits);
}

}  // namespace

std::uint64_t float_parts::to_ieee_bits() const {
    return pack(*this, 11, 52);
}

std::uint32_t float_parts::to_ieee_single_bits() const {
    return static_cast<std::uint32_t>(pack(*this, 8, 23));
}

namespace {

// The fields of a binary64 or binary32 pattern, widened to 64 bits.
struct pattern_fields {
    std::uint8_t sign;
    std::int32_t biased_exponent;
    std::int32_t exponent_all_ones;  // infinities and not-a-numbers
    std::uint64_t raw_fraction;
};

pattern_fields fields_of(std::uint64_t bits, int exponent_bits, int fraction_bits) {
    const std::uint64_t all_ones = (std::uint64_t{1} << exponent_bits) - 1;
    // 0x40C00000 with widths 8 and 23 gives sign 0, biased exponent 129 and raw fraction 0x400000.
    return {static_cast<std::uint8_t>((bits >> (exponent_bits + fraction_bits)) & 1),
            static_cast<std::int32_t>((bits >> fraction_bits) & all_ones),
            static_cast<std::int32_t>(all_ones), bits & ((std::uint64_t{1} << fraction_bits) - 1)};
}

float_parts split_pattern(std::uint64_t bits, int exponent_bits, int fraction_bits) {
    const pattern_fields f = fields_of(bits, exponent_bits, fraction_bits);
    // 2047 gives 1023 and 255 gives 127, the same bias that pack adds.
    const std::int32_t bias = f.exponent_all_ones >> 1;
    float_parts parts;
    parts.sign = f.sign;
    if (f.biased_exponent == 0 && f.raw_fraction == 0) {
        parts.fp_class = FP_ZERO;
        return parts;
    }
    if (f.biased_exponent == f.exponent_all_ones) {
        parts.fp_class = f.raw_fraction == 0 ? FP_INFINITE : FP_NAN;
        return parts;
    }
    // The last argument is the weight of raw bit 0 as a power of two: -1074 for binary64, -149 for
    // binary32.
    if (f.biased_exponent == 0)
        return normalised_subnormal(f.sign, f.raw_fraction, 1 - bias - fraction_bits);
    return float_parts(f.sign, f.biased_exponent - bias, f.raw_fraction << (64 - fraction_bits));
}

// Zeros and infinities keep their sign; every not-a-number becomes the signalling one.
double pattern_to_double(std::uint64_t bits, int exponent_bits, int fraction_bits) {
    const pattern_fields f = fields_of(bits, exponent_bits, fraction_bits);
    if (f.biased_exponent == 0 && f.raw_fraction == 0)
        return f.sign ? -0.0 : 0.0;
    if (f.biased_exponent == f.exponent_all_ones) {
        if (f.raw_fraction != 0)
            return std::bit_cast<double>(signalling_nan_bits);
        return f.sign ? -std::numeric_limits<double>::infinity()
                      : std::numeric_limits<double>::infinity();
    }
    // Only finite non-zero patterns get here. Their fractions have at most 52 significant bits, so
    // the sum in to_double is exact.
    return split_pattern(bits, exponent_bits, fraction_bits).to_double();
}

}  // namespace

float_parts float_parts::from_ieee_bits(std::uint64_t bits) {
    return split_pattern(bits, 11, 52);
}

float_parts float_parts::from_ieee_single_bits(std::uint32_t bits) {
    return split_pattern(bits, 8, 23);
}

std::uint64_t double_to_ieee_bits(double x) {
    const std::uint64_t s = std::signbit(x) ? top_bit : 0;
    // Tested first because a not-a-number fails every comparison below. Its sign is kept, its
    // payload is not.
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
    // A finite double can still be too large here: 1e39 has exponent 129, above 127, and pack
    // turns it into infinity.
    return float_parts(x).to_ieee_single_bits();
}

double double_from_ieee_bits(std::uint64_t bits) {
    return pattern_to_double(bits, 11, 52);
}

double double_from_ieee_single_bits(std::uint32_t bits) {
    return pattern_to_double(bits, 8, 23);
}

}  // namespace tarvine
