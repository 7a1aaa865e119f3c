/*
 * Pins down 16.16 fixed-point arithmetic with worked values: halving and division round towards
 * minus infinity, corner differences are held in 64 bits, and conversion from float refuses what
 * 32 bits cannot hold.
 */
#include "tarvine/glimmora/software/fixed_point.hpp"

#include <gtest/gtest.h>
#include <boost/math/policies/error_handling.hpp>

#include <cstdint>

namespace tarvine::glimmora::software_driver {
namespace {

TEST(FixedPoint, FloorSteps) {
    wide_pair p{-3, 3};
    // -1.5 goes down to -2 and 1.5 to 1; truncation would give -1 for the first.
    halve_floor(p);
    EXPECT_EQ(p, (wide_pair{-2, 1}));
    const struct {
        wide_pair value;
        std::int64_t divisor;
        wide_pair expected;
    } cases[] = {
        {{-7, 7}, 2, {-4, 3}},
        {{-7, 7}, -2, {3, -4}},
        {{-8, 8}, 2, {-4, 4}},
        {{0, -1}, 65536, {0, -1}},
        // Differences of 16.16 values far apart stay exact.
        {{std::int64_t{INT32_MAX} - INT32_MIN, 0}, 1, {0xffffffff, 0}},
    };
    for (const auto& c : cases) {
        wide_pair q = c.value;
        divide_floor(q, c.divisor);
        EXPECT_EQ(q, c.expected) << c.value.x << " / " << c.divisor;
    }
    // INT32_MAX - INT32_MIN is 2^32 - 1, which would wrap to -1 in 32 bits.
    const auto delta =
        corner_difference({INT32_MAX, 0, INT32_MIN, 5}, {INT32_MIN, 0, INT32_MAX, 7});
    EXPECT_EQ(delta[0], 0xffffffffLL);
    EXPECT_EQ(delta[2], -0xffffffffLL);
    EXPECT_EQ(delta[3], -2);
    wide_pair sum{1, 2};
    // The point is added four times: 1 - 12 = -11 and 2 + 20 = 22.
    add_point(sum, {-3, 5}, 4);
    EXPECT_EQ(sum, (wide_pair{-11, 22}));
}

TEST(FixedPoint, Conversions) {
    EXPECT_EQ(to_fixed_16_16({1.5f, -0.5f / 65536, 0.0f, -32768.0f}),
              (std::array<std::int32_t, 4>{98304, -1, 0, INT32_MIN}));
    EXPECT_EQ(from_fixed_16_16({98304, -1, 65536, INT32_MIN}),
              (std::array<float, 4>{1.5f, -1.0f / 65536, 1.0f, -32768.0f}));
    // 32768 scales to 2^31, one past INT32_MAX, while -32768 just fits.
    EXPECT_THROW(to_fixed_16_16({0.0f, 0.0f, 32768.0f, 0.0f}), boost::math::rounding_error);
}

}  // namespace
}  // namespace tarvine::glimmora::software_driver
