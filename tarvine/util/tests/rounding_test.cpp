/*
 * Checks rounding a double to int, with halves going away from zero and Boost's rounding_error for
 * values that do not fit, and prefixing each line of a text with spaces.
 */
#include "tarvine/util/rounding.hpp"

#include <gtest/gtest.h>
#include <boost/math/policies/error_handling.hpp>

#include <cmath>
#include <limits>

namespace tarvine {
namespace {

TEST(RoundToInt, HalvesGoAwayFromZero) {
    // The neighbour of 0.5 rules out adding 0.5 and truncating: that sum rounds up to 1.0 in
    // double arithmetic.
    const struct {
        double value;
        int expected;
    } cases[] = {
        {2.5, 3},
        {-2.5, -3},
        {0.5, 1},
        {-0.5, -1},
        {1.5, 2},
        {-1.5, -2},
        {std::nextafter(1.5, 0.0), 1},
        {std::nextafter(0.5, 0.0), 0},
        {std::nextafter(-0.5, 0.0), 0},
        {-0.0, 0},
        {0.0, 0},
        {2147483647.0, 2147483647},
        {2147483647.4, 2147483647},
        {-2147483648.0, -2147483648},
        {-2147483648.4, -2147483647 - 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, round_to_int(c.value)) << c.value;
}

TEST(RoundToInt, UnrepresentableValuesRaise) {
    // The limit applies to the rounded value: 2147483647.4 is accepted above, but 2147483647.5
    // rounds to 2147483648.
    const double cases[] = {std::numeric_limits<double>::infinity(),
                            -std::numeric_limits<double>::infinity(),
                            std::numeric_limits<double>::quiet_NaN(),
                            1e10,
                            -1e10,
                            2147483647.5,
                            -2147483648.5,
                            std::numeric_limits<double>::max()};
    for (const double value : cases)
        EXPECT_THROW(round_to_int(value), boost::math::rounding_error) << value;
    // The loop already requires 1e10 to throw; this pins the message.
    try {
        round_to_int(1e10);
    } catch (const boost::math::rounding_error& e) {
        EXPECT_EQ(
            "Error in function boost::math::round<double>(double): Value 10000000000 can not be "
            "represented in "
            "the target integer type.",
            std::string(e.what()));
    }
}

TEST(Indent, EveryLineGetsThePrefix) {
    // A final line end starts no new line, but empty text and blank lines still get the prefix.
    EXPECT_EQ("  a\n  b\n", indent("a\nb\n", 2));
    EXPECT_EQ("   ", indent("", 3));
    EXPECT_EQ(" a\n \n b", indent("a\n\nb", 1));
    EXPECT_EQ("x", indent("x", 0));
    EXPECT_THROW(indent("x", -1), std::length_error);
}

}  // namespace
}  // namespace tarvine
