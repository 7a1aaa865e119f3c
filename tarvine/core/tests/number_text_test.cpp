/*
 * Pins the text form of doubles, the reading of doubles from text, and the strictness of whole
 * 32-bit integer parsing. Writing is checked through both double_to_string and
 * boost::lexical_cast, which must agree, while reading goes through lexical_cast alone. Bad text
 * raises bad_lexical_cast for a double but gives an empty optional from parse_int32.
 */
#include "tarvine/core/number_text.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <random>

#include <boost/lexical_cast.hpp>

namespace tarvine {
namespace {

constexpr double number_text_nan = std::numeric_limits<double>::quiet_NaN();
constexpr double number_text_inf = std::numeric_limits<double>::infinity();

TEST(NumberText, DoubleToString) {
    // Up to 17 significant digits are written and trailing zeros dropped: 0.1 shows its rounding
    // error, 100.0 stays "100", and the 18-digit value is rounded and takes an exponent.
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {0.1, "0.10000000000000001"},
        {100.0, "100"},
        {1e20, "1e+20"},
        {1e-5, "1.0000000000000001e-05"},
        {1.0, "1"},
        {5.0, "5"},
        {1.5, "1.5"},
        {0.5, "0.5"},
        {0.0, "0"},
        {-0.0, "-0"},
        {-2.25, "-2.25"},
        {std::numeric_limits<double>::denorm_min(), "4.9406564584124654e-324"},
        {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
        {1e100, "1e+100"},
        {123456789012345678.0, "1.2345678901234568e+17"},
        {number_text_nan, "nan"},
        {-number_text_nan, "-nan"},
        {number_text_inf, "inf"},
        {-number_text_inf, "-inf"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(double_to_string(c.value), c.text) << c.text;
        EXPECT_EQ(boost::lexical_cast<std::string>(c.value), c.text) << c.text;
    }
}

TEST(NumberText, TextToDouble) {
    const struct {
        const char* text;
        double value;
    } cases[] = {
        {"1.5", 1.5},
        {"+1.5", 1.5},
        {".5", 0.5},
        {"1e5", 1e5},
        {"5.", 5.0},
        {"-0", -0.0},
        {"1E-2", 0.01},
        {"inf", number_text_inf},
        {"INF", number_text_inf},
        {"-Infinity", -number_text_inf},
        {"+inf", number_text_inf},
        {"0.10000000000000001", 0.1},
        {"4.9406564584124654e-324", std::numeric_limits<double>::denorm_min()},
    };
    for (const auto& c : cases) {
        const double v = boost::lexical_cast<double>(std::string(c.text));
        // Compared by bits because -0.0 == 0.0 holds, so a lost sign on "-0" would otherwise pass.
        EXPECT_EQ(std::bit_cast<std::uint64_t>(v), std::bit_cast<std::uint64_t>(c.value)) << c.text;
    }
    // A NaN equals nothing, itself included, so only its kind and sign are checked. Text in
    // brackets may be anything up to a closing bracket at the very end, as "nan()x)" shows.
    const struct {
        const char* text;
        bool negative;
    } nans[] = {{"nan", false},      {"NaN", false},     {"-nan", true},  {"nan(x)", false},
                {"-NAN(123)", true}, {"nan()x)", false}, {"nan()", false}};
    for (const auto& c : nans) {
        const double v = boost::lexical_cast<double>(std::string(c.text));
        EXPECT_TRUE(std::isnan(v)) << c.text;
        EXPECT_EQ(std::signbit(v), c.negative) << c.text;
    }
}

TEST(NumberText, MalformedTextRaises) {
    // The whole text has to be a number, without spaces around it. "1e400" is well formed but
    // beyond the largest double, about 1.8e308, and raises instead of giving infinity.
    for (const char* text : {"", " 1", "1 ", "1e", "1e+", "1-", "0x10", "1e400", "nan(", "infinit",
                             "in", "abc", "1.5x", "+", "-", "--1"}) {
        EXPECT_THROW(boost::lexical_cast<double>(std::string(text)), boost::bad_lexical_cast)
            << '"' << text << '"';
    }
}

// Every finite double reads back as exactly itself. Random bit patterns cover every exponent,
// subnormals included.
TEST(NumberText, RandomFiniteDoublesRoundTripExactly) {
    // The fixed seed gives the same patterns on every run, so a failure can be repeated.
    std::mt19937_64 random(20261213);
    int checked = 0;
    while (checked < 1000000) {
        const std::uint64_t bits = random();
        const double x = std::bit_cast<double>(bits);
        // Infinities and NaNs are skipped without being counted; they take about one pattern in
        // 2048, so the loop still reaches its million.
        if (!std::isfinite(x))
            continue;
        const double back = boost::lexical_cast<double>(double_to_string(x));
        ASSERT_EQ(std::bit_cast<std::uint64_t>(back), bits) << double_to_string(x);
        ++checked;
    }
}

TEST(NumberText, WholeInt32) {
    const struct {
        const char* text;
        // The smallest value is spelled as a subtraction because 2147483648 does not fit in a
        // 32-bit int before the minus is applied.
        std::optional<std::int32_t> value;
    } cases[] = {
        {"0", 0},
        {"-0", 0},
        {"+5", 5},
        {"-3", -3},
        {"007", 7},
        {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"2147483648", std::nullopt},
        {"-2147483649", std::nullopt},
        {"99999999999", std::nullopt},
        {"", std::nullopt},
        {"+", std::nullopt},
        {"-", std::nullopt},
        {"+-5", std::nullopt},
        {"-+5", std::nullopt},
        {"++5", std::nullopt},
        {" 5", std::nullopt},
        {"5 ", std::nullopt},
        {"5a", std::nullopt},
        {"0x10", std::nullopt},
        {"1e3", std::nullopt},
        {"1.0", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parse_int32(c.text), c.value) << '"' << c.text << '"';
    // A NUL ends nothing: the whole view counts.
    EXPECT_EQ(parse_int32(std::string_view("12\0", 3)), std::nullopt);
}

}  // namespace
}  // namespace tarvine
