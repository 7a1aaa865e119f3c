/*
 * Checks the splitting of floating-point numbers into class, sign, exponent and fraction, and
 * their packing into binary64 and binary32 patterns. Fixed tables cover the edges: subnormals,
 * overflow, signed zeros, infinities and not-a-number. The direct conversion functions are held to
 * the same packing results. The last test sends many pseudo-random patterns through both
 * directions and compares bits. A normal value is read as (1 + fraction / 2^64) * 2^exponent, with
 * the leading one left out of the fraction.
 */
#include "tarvine/core/float_parts.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <random>

namespace tarvine {
namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double denorm_min = std::numeric_limits<double>::denorm_min();
// The highest fraction bit is worth one half, so a fraction of top means a significand of 1.5.
constexpr std::uint64_t top = std::uint64_t{1} << 63;

// Comparing patterns tells -0.0 from 0.0 and lets not-a-number equal itself, neither of which ==
// on doubles does.
std::uint64_t bits_of(double x) {
    return std::bit_cast<std::uint64_t>(x);
}

// -3.0 is -1.5 * 2^1, so it splits into sign 1, exponent 1 and fraction top. Subnormals are
// normalised and counted as FP_NORMAL: 3 * denorm_min is 1.5 * 2^-1073. The largest double has 52
// fraction bits set, left-aligned in 64, which leaves twelve zero bits at the end. Zero, infinity
// and not-a-number keep their sign but have exponent and fraction 0.
TEST(FloatParts, FromDouble) {
    const struct {
        double value;
        int fp_class;
        int sign;
        int exponent;
        std::uint64_t fraction;
    } cases[] = {
        {1.0, FP_NORMAL, 0, 0, 0},
        {-3.0, FP_NORMAL, 1, 1, top},
        {0.75, FP_NORMAL, 0, -1, top},
        {denorm_min, FP_NORMAL, 0, -1074, 0},
        {3 * denorm_min, FP_NORMAL, 0, -1073, top},
        {std::numeric_limits<double>::min(), FP_NORMAL, 0, -1022, 0},
        {std::numeric_limits<double>::max(), FP_NORMAL, 0, 1023, 0xFFFFFFFFFFFFF000},
        {0.0, FP_ZERO, 0, 0, 0},
        {-0.0, FP_ZERO, 1, 0, 0},
        {inf, FP_INFINITE, 0, 0, 0},
        {-inf, FP_INFINITE, 1, 0, 0},
        {nan, FP_NAN, 0, 0, 0},
        {-nan, FP_NAN, 1, 0, 0},
    };
    for (const auto& c : cases) {
        const float_parts p(c.value);
        EXPECT_EQ(p.fp_class, c.fp_class) << c.value;
        EXPECT_EQ(p.sign, c.sign) << c.value;
        EXPECT_EQ(p.exponent, c.exponent) << c.value;
        EXPECT_EQ(p.fraction, c.fraction) << c.value;
        // Splitting the bit pattern gives the same parts.
        const float_parts q = float_parts::from_ieee_bits(bits_of(c.value));
        EXPECT_EQ(q.fp_class, p.fp_class) << c.value;
        EXPECT_EQ(q.sign, p.sign) << c.value;
        EXPECT_EQ(q.exponent, p.exponent) << c.value;
        EXPECT_EQ(q.fraction, p.fraction) << c.value;
    }
}

// Builds the classes that the sign, exponent and fraction constructor is not used for here; the
// exponent keeps its default.
float_parts special(int fp_class, std::uint8_t sign, std::uint64_t fraction = 0) {
    float_parts p;
    p.fp_class = fp_class;
    p.sign = sign;
    p.fraction = fraction;
    return p;
}

// Packing cuts off excess fraction bits instead of rounding: exponent 127 with all fraction bits
// set gives the largest binary32 value, not infinity. Exponents above the range give infinity, and
// those below the smallest subnormal give a zero that keeps its sign. In between the leading one
// moves into the stored fraction: 1.5 * 2^-1023 has the two highest fraction bits set,
// 0x000C000000000000. The most negative 32-bit exponent must also end as a signed zero, so the
// shift distance worked out from it must not overflow.
TEST(FloatParts, PackToBinary64AndBinary32) {
    const struct {
        float_parts parts;
        std::uint64_t bits64;
        std::uint32_t bits32;
    } cases[] = {
        {float_parts(0, 0, 0), 0x3FF0000000000000, 0x3F800000},
        {float_parts(1, 1, top), 0xC008000000000000, 0xC0400000},
        {float_parts(0, 1023, ~std::uint64_t{0}), 0x7FEFFFFFFFFFFFFF, 0x7F800000},
        {float_parts(0, 1024, 0), 0x7FF0000000000000, 0x7F800000},
        {float_parts(1, 5000, 0), 0xFFF0000000000000, 0xFF800000},
        {float_parts(0, 127, ~std::uint64_t{0}), 0x47EFFFFFFFFFFFFF, 0x7F7FFFFF},
        {float_parts(0, 128, 0), 0x47F0000000000000, 0x7F800000},
        {float_parts(0, -126, 0), 0x3810000000000000, 0x00800000},
        {float_parts(0, -127, 0), 0x3800000000000000, 0x00400000},
        {float_parts(0, -149, top), 0x36A8000000000000, 0x00000001},
        {float_parts(1, -150, 0), 0xB690000000000000, 0x80000000},
        {float_parts(0, -1022, 0), 0x0010000000000000, 0},
        {float_parts(0, -1023, top), 0x000C000000000000, 0},
        {float_parts(0, -1074, 0), 0x0000000000000001, 0},
        {float_parts(0, -1074, ~std::uint64_t{0}), 0x0000000000000001, 0},
        {float_parts(0, -1075, 0), 0, 0},
        {float_parts(1, -1075, 0), 0x8000000000000000, 0x80000000},
        {float_parts(1, std::numeric_limits<std::int32_t>::min(), 0), 0x8000000000000000,
         0x80000000},
        {special(FP_ZERO, 1), 0x8000000000000000, 0x80000000},
        {special(FP_INFINITE, 1), 0xFFF0000000000000, 0xFF800000},
        {special(FP_NAN, 0), 0x7FF8000000000000, 0x7FC00000},
        {special(FP_NAN, 1), 0xFFF8000000000000, 0xFFC00000},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.parts.to_ieee_bits(), c.bits64) << c.parts.exponent;
        EXPECT_EQ(c.parts.to_ieee_single_bits(), c.bits32) << c.parts.exponent;
    }
}

TEST(FloatParts, PartsToDouble) {
    EXPECT_EQ(float_parts(1, 1, top).to_double(), -3.0);
    EXPECT_EQ(float_parts(0, -1074, 0).to_double(), denorm_min);
    // Compared as bits because -0.0 == 0.0 would hide a lost sign.
    EXPECT_EQ(bits_of(special(FP_ZERO, 1).to_double()), bits_of(-0.0));
    EXPECT_EQ(special(FP_INFINITE, 1).to_double(), -inf);
    // Not-a-number ignores the sign; the fraction's top bit chooses quiet or signalling.
    EXPECT_EQ(bits_of(special(FP_NAN, 1, top).to_double()), 0x7FF8000000000000u);
    EXPECT_EQ(bits_of(special(FP_NAN, 1, 1).to_double()), 0x7FF4000000000000u);
}

// The position of the highest set bit gives the exponent. In binary64 bit 51 stands for 2^-1023,
// so 0x0006000000000000, with bits 50 and 49 set, is 1.5 * 2^-1024. In binary32 bit 22 stands for
// 2^-127. The lowest fraction bit of 0x3F800001 is worth 2^-23, which is 2^41 in a 64-bit
// fraction.
TEST(FloatParts, SplitSubnormalPatterns) {
    const struct {
        std::uint64_t bits;
        int exponent;
        std::uint64_t fraction;
    } cases64[] = {
        {1, -1074, 0},
        {0x0008000000000000, -1023, 0},
        {0x000C000000000000, -1023, top},
        {0x0004000000000000, -1024, 0},
        {0x0006000000000000, -1024, top},
    };
    for (const auto& c : cases64) {
        const float_parts p = float_parts::from_ieee_bits(c.bits);
        EXPECT_EQ(p.fp_class, FP_NORMAL);
        EXPECT_EQ(p.exponent, c.exponent);
        EXPECT_EQ(p.fraction, c.fraction);
    }
    const struct {
        std::uint32_t bits;
        int exponent;
        std::uint64_t fraction;
    } cases32[] = {
        {1, -149, 0},
        {0x00400000, -127, 0},
        {0x00600000, -127, top},
        {0x00200000, -128, 0},
        {0x3F800001, 0, std::uint64_t{1} << 41},
    };
    for (const auto& c : cases32) {
        const float_parts p = float_parts::from_ieee_single_bits(c.bits);
        EXPECT_EQ(p.fp_class, FP_NORMAL);
        EXPECT_EQ(p.exponent, c.exponent);
        EXPECT_EQ(p.fraction, c.fraction);
    }
    // The payload 0x123 is dropped while the sign stays, so the original pattern of a not-a-number
    // cannot be rebuilt from its parts.
    const float_parts n = float_parts::from_ieee_bits(0xFFF8000000000123);
    EXPECT_EQ(n.fp_class, FP_NAN);
    EXPECT_EQ(n.sign, 1);
    EXPECT_EQ(n.fraction, 0u);
    EXPECT_EQ(float_parts::from_ieee_single_bits(0xFF800000).fp_class, FP_INFINITE);
    EXPECT_EQ(float_parts::from_ieee_single_bits(0x80000000).sign, 1);
}

// The second row separates cutting from rounding: 1 + 2^-23 + 2^-24 lies halfway between two
// binary32 values, and round-to-even would give 0x3F800002 instead of 0x3F800001.
TEST(FloatParts, DirectConversions) {
    const struct {
        double value;
        std::uint64_t bits64;
        std::uint32_t bits32;
    } cases[] = {
        {1.0, 0x3FF0000000000000, 0x3F800000},
        {1 + std::ldexp(1.0, -23) + std::ldexp(1.0, -24), 0x3FF0000030000000, 0x3F800001},
        {1e300, 0x7E37E43C8800759C, 0x7F800000},
        {-1e300, 0xFE37E43C8800759C, 0xFF800000},
        {1e-300, 0x01A56E1FC2F8F359, 0},
        {-1e-300, 0x81A56E1FC2F8F359, 0x80000000},
        {denorm_min, 1, 0},
        {0.0, 0, 0},
        {-0.0, 0x8000000000000000, 0x80000000},
        {inf, 0x7FF0000000000000, 0x7F800000},
        {-inf, 0xFFF0000000000000, 0xFF800000},
        {nan, 0x7FF8000000000000, 0x7FC00000},
        {-nan, 0xFFF8000000000000, 0xFFC00000},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(double_to_ieee_bits(c.value), c.bits64) << c.value;
        EXPECT_EQ(double_to_ieee_single_bits(c.value), c.bits32) << c.value;
    }

    // Every not-a-number here comes out as 0x7FF4000000000000, whatever its sign or payload. That
    // fits the split, which clears the fraction, and to_double(), which ignores the sign and makes
    // a fraction without its top bit signalling.
    const struct {
        std::uint64_t bits;
        std::uint64_t result;
    } from64[] = {
        {0x8000000000000000, 0x8000000000000000}, {0xFFF0000000000000, 0xFFF0000000000000},
        {0x7FF8000000000000, 0x7FF4000000000000}, {0xFFF8000000000123, 0x7FF4000000000000},
        {0x0000000000000001, 0x0000000000000001}, {0xC008000000000000, 0xC008000000000000},
    };
    for (const auto& c : from64)
        EXPECT_EQ(bits_of(double_from_ieee_bits(c.bits)), c.result) << std::hex << c.bits;

    // Every finite binary32 value fits a double exactly, so the smallest subnormal and the largest
    // value widen without loss.
    const struct {
        std::uint32_t bits;
        std::uint64_t result;
    } from32[] = {
        {0x80000000, 0x8000000000000000},
        {0xFF800000, 0xFFF0000000000000},
        {0xFFC00000, 0x7FF4000000000000},
        {0x7F800001, 0x7FF4000000000000},
        {0x00000001, bits_of(std::ldexp(1.0, -149))},
        {0x3F800001, bits_of(1 + std::ldexp(1.0, -23))},
        {0x7F7FFFFF, bits_of(double(std::numeric_limits<float>::max()))},
    };
    for (const auto& c : from32)
        EXPECT_EQ(bits_of(double_from_ieee_single_bits(c.bits)), c.result) << std::hex << c.bits;
}

TEST(FloatParts, FiniteValuesRoundTrip) {
    // The fixed seed gives the same values on each run, so a failure can be repeated.
    std::mt19937_64 random(7);
    std::vector<double> values = {0.0,
                                  -0.0,
                                  denorm_min,
                                  -denorm_min,
                                  0x1.fffffffffffffp-1023,
                                  std::numeric_limits<double>::min(),
                                  std::numeric_limits<double>::max(),
                                  -1.0};
    while (values.size() < 200000) {
        // Patterns for infinity and not-a-number are left out; a not-a-number would not return
        // with its own payload. The mask in the second push clears the eleven exponent bits and
        // keeps sign and fraction.
        const double x = std::bit_cast<double>(random());
        if (std::isfinite(x))
            values.push_back(x);
        // Subnormals are rare among random patterns: add one for each normal.
        values.push_back(std::bit_cast<double>(random() & 0x800FFFFFFFFFFFFF));
    }
    for (double x : values) {
        ASSERT_EQ(bits_of(double_from_ieee_bits(double_to_ieee_bits(x))), bits_of(x)) << x;
        ASSERT_EQ(double_to_ieee_bits(x), bits_of(x)) << x;
        ASSERT_EQ(bits_of(float_parts(x).to_double()), bits_of(x)) << x;
    }
    // Every finite binary32 pattern comes back through a double.
    for (int i = 0; i < 200000; ++i) {
        const auto bits = static_cast<std::uint32_t>(random());
        // An exponent field of all ones means infinity or not-a-number, and the latter does not
        // keep its bits.
        if ((bits & 0x7F800000) == 0x7F800000)
            continue;
        ASSERT_EQ(double_to_ieee_single_bits(double_from_ieee_single_bits(bits)), bits) << bits;
        // The language's own float-to-double conversion serves as an independent reference. The
        // bit comparison before it already covers the sign of zero.
        ASSERT_EQ(double(std::bit_cast<float>(bits)), double_from_ieee_single_bits(bits)) << bits;
    }
}

}  // namespace
}  // namespace tarvine
