#pragma once

// A double described as class, sign, binary exponent and 64-bit fraction, computed by arithmetic
// so that the engine's binary formats do not depend on the machine's floating-point layout, and
// conversions between those parts and IEEE 754 binary64 and binary32 bit patterns.
//
// A finite non-zero value is (-1)^sign * (1 + fraction / 2^64) * 2^exponent. Subnormals are
// normalised (their exponents lie below -1022) and classed FP_NORMAL. None of these throws.

#include <cmath>
#include <cstdint>

namespace tarvine {

struct float_parts {
    // FP_NAN, FP_NORMAL, FP_INFINITE or FP_ZERO; never FP_SUBNORMAL.
    std::int32_t fp_class = FP_ZERO;
    // 1 when the sign bit is set, also for -0 and a negative not-a-number.
    std::uint8_t sign = 0;
    // FP_NORMAL only: e with 1 <= magnitude / 2^e < 2.
    std::int32_t exponent = 0;
    // FP_NORMAL: the bits after the leading 1, left-aligned. FP_NAN: a set top bit asks
    // to_double for a quiet not-a-number.
    std::uint64_t fraction = 0;

    float_parts() = default;
    explicit float_parts(double x);
    // Parts of class FP_NORMAL.
    float_parts(std::uint8_t sign, std::int32_t exponent, std::uint64_t fraction);

    double to_double() const;
    // Out-of-range exponents give infinities or (sub)normals with the low bits dropped: rounding
    // is always toward zero.
    std::uint64_t to_ieee_bits() const;
    std::uint32_t to_ieee_single_bits() const;

    // A not-a-number pattern gives FP_NAN with fraction 0: payload and quiet bit are not kept.
    static float_parts from_ieee_bits(std::uint64_t bits);
    static float_parts from_ieee_single_bits(std::uint32_t bits);
};

std::uint64_t double_to_ieee_bits(double x);
// Truncates extra fraction bits; beyond the binary32 range gives infinities, below its smallest
// subnormal zeros, each with the sign.
std::uint32_t double_to_ieee_single_bits(double x);
// Every finite pattern gives exactly its value; a not-a-number pattern gives the signalling
// not-a-number 0x7FF4000000000000 whatever its sign and payload.
double double_from_ieee_bits(std::uint64_t bits);
double double_from_ieee_single_bits(std::uint32_t bits);

}  // namespace tarvine
