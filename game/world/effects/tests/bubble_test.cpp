#include "game/world/effects/bubble.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "game/world/tests/cell_level.hpp"

namespace tarvine::corvel {
namespace {

// Air over water in column 1; water under a solid ceiling in column 3.
const std::vector<std::string> pond = {
    "...#.",  //
    ".~.~.",  //
    ".~.~.",  //
    "#####",  //
};

TEST(BubbleUpdate, RisesAPixelATickUntilItLeavesTheWater) {
    testing::enter_cell_level(pond);
    Bubble b(48, 80);
    EXPECT_EQ(b.z(), 24);
    EXPECT_EQ(b.width(), 8);
    EXPECT_EQ(b.x_offset(), 4);
    EXPECT_TRUE(b.is_persistent());
    // The hot spot reaches pixel 32, the top of the water, in 48 ticks.
    for (int tick = 1; tick <= 48; ++tick) {
        b.update();
        ASSERT_TRUE(b.active()) << tick;
        EXPECT_EQ(b.y(), 8 * (80 - tick));
    }
    // The next pixel up is in the air: it moves and bursts.
    b.update();
    EXPECT_EQ(b.y(), 8 * 31);
    EXPECT_FALSE(b.active());
}

TEST(BubbleUpdate, BurstsOutOfWaterOrUnderACeiling) {
    testing::enter_cell_level(pond);
    struct start {
        const char* where;
        std::int32_t x, y;     // pixels
        std::int32_t after_y;  // fine units after the one tick
    };
    const start starts[] = {
        {"out of water: it moves up once and is gone", 16, 80, 8 * 79},
        {"under a ceiling: it cannot rise", 112, 36, 8 * 36},
    };
    for (const start& s : starts) {
        SCOPED_TRACE(s.where);
        Bubble b(s.x, s.y);
        EXPECT_EQ(b.flag_id(), -1);
        b.update();
        EXPECT_FALSE(b.active());
        EXPECT_EQ(b.y(), s.after_y);
    }
}

}  // namespace
}  // namespace tarvine::corvel
