/*
 * Checks the shared frame itself: its number of draws, and that two separate renderers agree on
 * the picture at scales 1 and 2. Both draw the same list and are then compared channel by channel.
 */
#include "tarvine/glimmora/software/tests/typical_frame.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

namespace tarvine::glimmora::software_driver::testing {
namespace {

// The added one is the clear, which is not in the list.
TEST(TypicalFrame, HasEveryDraw) {
    EXPECT_EQ(make_typical_frame().draws.size() + 1, 1463u);
}

// The frame drawn by the routines differs from pixman's only by rounding, at both scales.
TEST(TypicalFrame, MatchesPixmanWithinRounding) {
    const typical_frame frame = make_typical_frame();
    for (const int scale : {1, 2}) {
        routines_frame ours(frame, scale);
        pixman_frame peer(frame, scale);
        ours.draw();
        peer.draw();
        int worst = 0, worst_x = 0, worst_y = 0;
        for (std::int32_t y = 0; y < typical_frame::height * scale; ++y)
            for (std::int32_t x = 0; x < typical_frame::width * scale; ++x)
                for (const int shift : {0, 8, 16}) {
                    const int a = static_cast<int>((ours.pixel(x, y) >> shift) & 0xff);
                    const int b = static_cast<int>((peer.pixel(x, y) >> shift) & 0xff);
                    // Only a strictly larger difference moves the position, so the first of
                    // equally bad pixels is named.
                    if (std::abs(a - b) > worst) {
                        worst = std::abs(a - b);
                        worst_x = x;
                        worst_y = y;
                    }
                }
        // One check for each scale, on the largest difference, reports a single place and not
        // thousands of pixels. Channels may differ by up to 5 of 255.
        EXPECT_LE(worst, 5) << "scale " << scale << " at (" << worst_x << ", " << worst_y
                            << "): " << std::hex << ours.pixel(worst_x, worst_y) << " against "
                            << peer.pixel(worst_x, worst_y);
    }
}

}  // namespace
}  // namespace tarvine::glimmora::software_driver::testing
