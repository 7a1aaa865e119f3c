#include "tarvine/core/process_clock.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

namespace tarvine {
namespace {

TEST(ProcessClock, ReadsTheStartTimeAfterTheCommandName) {
    // Fields 3 to 21, then the start time and two more.
    const std::string middle = " S 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 ";
    struct line_case {
        std::string line;
        std::optional<std::uint64_t> ticks;
    };
    const line_case cases[] = {
        {"42 (game)" + middle + "98765 77 88", 98765},
        {"42 (a (b) c)" + middle + "5 77 88", 5},  // parentheses and spaces in the name
        {"42 (game)" + middle + "98765", 98765},   // the last field of the line
        {"42 (game)" + middle, std::nullopt},      // cut short
        {"42 (game)" + middle + "12x 77", std::nullopt},
        {"42 game S 1 2", std::nullopt},
        {"", std::nullopt},
    };
    for (const line_case& c : cases)
        EXPECT_EQ(stat_start_ticks(c.line), c.ticks) << c.line;
}

TEST(ProcessClock, TheProcessAgeGrowsWithTheMonotonicClock) {
    const std::optional<std::int64_t> first = process_age_ms();
    ASSERT_TRUE(first.has_value());
    EXPECT_GE(*first, 0);
    const std::int64_t since = monotonic_ms();
    while (monotonic_ms() < since + 30) {
    }
    // The start stays where it was, so the age grows by all the time that passed.
    EXPECT_GE(*process_age_ms(), *first + 30);
}

}  // namespace
}  // namespace tarvine
