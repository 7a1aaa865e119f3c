/*
 * Checks the scancode names in both directions. has_name is the reference for which codes have a
 * name, and a sweep over a range of codes holds the lookup to it, while the tables fix single
 * names and the exact texts of the log. A code without a name is written as an underscore and its
 * number, which logs a line but still reads back to the same code.
 */
#include "tarvine/input/key_names.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "tarvine/input/tests/input_test_support.hpp"
#include "tarvine/testing/log_capture.hpp"

namespace tarvine {
namespace {

using lines = std::vector<std::string>;

// The ranges include both ends. A change to the named codes has to be made here and in the total
// of 246 below.
bool has_name(std::int32_t code) {
    const auto in = [code](std::int32_t first, std::int32_t last) {
        return code >= first && code <= last;
    };
    return code == 0 || in(4, 129) || in(133, 164) || in(176, 221) || in(224, 231) || code == 257 ||
           in(259, 290);
}

TEST(KeyNames, EveryNamedScancodeReadsBackAndNoOtherHasAName) {
    log_capture capture;
    std::set<std::string> names;
    for (std::int32_t code = -2; code <= 600; ++code) {
        const std::string name = scancode_name(code).str();
        if (!has_name(code)) {
            EXPECT_EQ(name, std::string("_").append(std::to_string(code)));
            continue;
        }
        EXPECT_NE(name[0], '_') << code;
        // insert reports false for a name already in the set, so two codes can't share one;
        // reading back would be ambiguous.
        EXPECT_TRUE(names.insert(name).second) << name;
        // Code 0 is left out because its name reads as unrecognised, which would add a line to the
        // log counted below.
        if (code != 0) {
            EXPECT_EQ(scancode_from_name(name), code) << name;
        }
    }
    // Adds up from has_name: 1 + 126 + 32 + 46 + 8 + 1 + 32.
    EXPECT_EQ(names.size(), 246u);
    // Only the codes without a name logged, one line each; reading back logged nothing.
    const auto logged = testing::error_lines(capture);
    // The sweep from -2 to 600 covers 603 codes. An ASSERT, since front and back need a line to
    // exist.
    ASSERT_EQ(logged.size(), 603u - 246u);
    EXPECT_EQ(logged.front(), "No scancode name for scancode -2.");
    EXPECT_EQ(logged.back(), "No scancode name for scancode 600.");
}

TEST(KeyNames, TellingRows) {
    // Holds both ends of each named range, where a table shifted by one would show.
    const struct {
        std::int32_t code;
        const char* name;
    } rows[] = {
        {0, "UNKNOWN"},
        {4, "A"},
        {30, "1"},
        {39, "0"},
        {40, "RETURN"},
        {58, "F1"},
        {79, "RIGHT"},
        {80, "LEFT"},
        {81, "DOWN"},
        {82, "UP"},
        {88, "KP_ENTER"},
        {129, "VOLUMEDOWN"},
        {133, "KP_COMMA"},
        {164, "EXSEL"},
        {176, "KP_00"},
        {221, "KP_HEXADECIMAL"},
        {224, "LCTRL"},
        {231, "RGUI"},
        {257, "MODE"},
        {259, "WAKE"},
        {290, "ENDCALL"},
        {225, "LSHIFT"},
        {286, "AC_BOOKMARKS"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(scancode_name(row.code).str(), row.name) << row.code;
}

TEST(KeyNames, NamesOfCodesWithoutOneAndTheirLogLines) {
    constexpr std::int32_t min = std::numeric_limits<std::int32_t>::min();
    for (const std::int32_t code : {1, 258, -7, min}) {
        log_capture capture;
        const qstring name = scancode_name(code);
        EXPECT_EQ(name.str(), std::string("_").append(std::to_string(code)));
        EXPECT_EQ(testing::error_lines(capture),
                  lines{"No scancode name for scancode " + std::to_string(code) + "."});
        // Cleared so that the check below sees only what reading back logs.
        capture.clear();
        EXPECT_EQ(scancode_from_name(name), code);
        EXPECT_TRUE(capture.lines().empty());
    }
}

// After the underscore comes a decimal number with at most one sign that must fit 32 bits, so
// 2147483648 is one too many. A failure gives 0, the same as "_0"; only the log line tells them
// apart.
TEST(KeyNames, ScancodesFromNames) {
    const struct {
        const char* name;
        std::int32_t code;
        bool logged;
    } cases[] = {
        {"KP_ENTER", 88, false},
        {"_258", 258, false},
        {"_0", 0, false},
        {"_-7", -7, false},
        {"_+12", 12, false},
        {"_007", 7, false},
        {"_-2147483648", std::numeric_limits<std::int32_t>::min(), false},
        // Names are exact: no other case, no blanks.
        {"return", 0, true},
        {"Return", 0, true},
        {"RETURN ", 0, true},
        // The name of 0 reads as unrecognised.
        {"UNKNOWN", 0, true},
        {"", 0, true},
        {"_", 0, true},
        {"_12a", 0, true},
        {"_2147483648", 0, true},
        {"_-2147483649", 0, true},
        {"_+-1", 0, true},
        {"_ 1", 0, true},
        {"__1", 0, true},
        {"x_1", 0, true},
    };
    for (const auto& c : cases) {
        log_capture capture;
        EXPECT_EQ(scancode_from_name(c.name), c.code) << c.name;
        EXPECT_EQ(
            testing::error_lines(capture),
            c.logged ? lines{std::string("Unrecognized scancode: '") + c.name + "'."} : lines{})
            << c.name;
    }
}

}  // namespace
}  // namespace tarvine
