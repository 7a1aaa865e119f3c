/*
 * Tests the two-dimensional multi_array: construction, element addressing, copies, moves and
 * refused sizes. Some tests set the public fields by hand to get layouts the sizing constructor
 * does not produce.
 */
#include "tarvine/util/image/multi_array.hpp"

#include <stdexcept>
#include <utility>

#include <gtest/gtest.h>

namespace tarvine {
namespace {

using byte_array = multi_array<unsigned char, 2>;

TEST(MultiArray, DefaultIsEmpty) {
    const byte_array a;
    EXPECT_EQ(a.width(), 0);
    EXPECT_EQ(a.height(), 0);
    EXPECT_TRUE(a.elements.empty());
    EXPECT_EQ(a.offset, 0);
    EXPECT_EQ(a.x_step, 1);
    EXPECT_EQ(a.y_step, 0);
}

TEST(MultiArray, SizedArrayIsZeroedRowByRow) {
    multi_array<unsigned int, 2> a(3, 2);
    EXPECT_EQ(a.width(), 3);
    EXPECT_EQ(a.height(), 2);
    ASSERT_EQ(a.elements.size(), 6u);
    for (unsigned int e : a.elements)
        EXPECT_EQ(e, 0u);
    // With x_step 1 and y_step 3, (2, 0) is element 2 and (0, 1) is element 3.
    a(2, 0) = 7;
    a(0, 1) = 9;
    EXPECT_EQ(a.elements[2], 7u);
    EXPECT_EQ(a.elements[3], 9u);
}

TEST(MultiArray, CopyKeepsAStridedLayout) {
    // A column-major view: x_step is the height.
    byte_array a;
    a.x1 = 2;
    a.y1 = 3;
    a.elements = {1, 2, 3, 4, 5, 6};
    a.x_step = 3;
    a.y_step = 1;
    const byte_array b = a;
    EXPECT_EQ(b.x_step, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 2; ++x)
            EXPECT_EQ(b(x, y), a(x, y)) << x << "," << y;
    // The loop would pass if both arrays misread alike, so this pins a value: index 1 * 3 + 0 = 3
    // holds 4.
    EXPECT_EQ(b(1, 0), 4);
}

TEST(MultiArray, PositionsAreAbsolute) {
    byte_array a(2, 2);
    a.x0 = 5;
    a.y0 = 3;
    a.x1 = 7;
    a.y1 = 5;
    // Cancels the first position: -11 + 5 + 3 * 2 = 0, and (6, 4) gives -11 + 6 + 4 * 2 = 3.
    a.offset = -(5 + 3 * 2);
    a(5, 3) = 1;
    a(6, 4) = 2;
    EXPECT_EQ(a.elements[0], 1);
    EXPECT_EQ(a.elements[3], 2);
}

TEST(MultiArray, MoveLeavesEveryFieldZero) {
    byte_array a(4, 3);
    a(1, 1) = 5;
    byte_array b(std::move(a));
    EXPECT_EQ(b(1, 1), 5);
    EXPECT_EQ(b.width(), 4);
    // The OR is 0 only if each field is 0, including x_step, which is 1 in a default array.
    EXPECT_EQ(a.x0 | a.y0 | a.x1 | a.y1 | a.offset | a.x_step | a.y_step, 0);
    EXPECT_TRUE(a.elements.empty());
    byte_array c;
    c = std::move(b);
    EXPECT_EQ(c(1, 1), 5);
    EXPECT_EQ(b.x_step, 0);
    EXPECT_TRUE(b.elements.empty());
}

TEST(MultiArray, RefusesCountsOutsideThirtyTwoBits) {
    // 65536 * 65536 is 2^32, which would wrap to a plausible count of 0 in 32 bits.
    const struct { int width, height; } cases[] = {{-1, 5}, {70000, 70000}, {65536, 65536}};
    for (const auto& c : cases) {
        EXPECT_THROW(byte_array(c.width, c.height), std::length_error)
            << c.width << "x" << c.height;
    }
}

}  // namespace
}  // namespace tarvine
