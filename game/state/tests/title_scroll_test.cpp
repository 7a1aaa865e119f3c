#include "game/state/title.hpp"

#include <gtest/gtest.h>

#include <cstdint>

namespace tarvine::corvel {
namespace {

TEST(TitleScroll, MovesFourUnitsAMillisecondAndWrapsWithTheMap) {
    EXPECT_EQ(title_scroll_offset(0, 640), 0);
    EXPECT_EQ(title_scroll_offset(1000, 640), 4000);
    // 640 pixels are 163840 units, passed after 40960 ms.
    EXPECT_EQ(title_scroll_offset(40960, 640), 0);
    EXPECT_EQ(title_scroll_offset(40961, 640), 4);
    EXPECT_EQ(title_scroll_offset(12345, 0), 0);
}

// 4 × the clock, taken to a signed 32-bit number, turns negative once the machine has run 2^29 ms
// (about 6 days) and wraps again at every further 2^30 ms; the picture must go on moving by 4
// units a millisecond across each of those.
TEST(TitleScroll, StaysContinuousWhenFourTimesTheClockLeavesThirtyTwoBits) {
    for (const std::int32_t width : {640, 1000, 4096}) {
        const std::int64_t period = std::int64_t{width} * 256;
        for (const std::uint64_t edge :
             {std::uint64_t{1} << 29, std::uint64_t{1} << 30, std::uint64_t{1} << 40}) {
            for (std::uint64_t t = edge - 3; t < edge + 3; ++t) {
                const std::int32_t now = title_scroll_offset(t, width);
                const std::int32_t next = title_scroll_offset(t + 1, width);
                EXPECT_GE(now, 0);
                EXPECT_LT(now, period);
                EXPECT_EQ(next, (now + 4) % period) << "width " << width << " at " << t;
            }
        }
    }
}

}  // namespace
}  // namespace tarvine::corvel
