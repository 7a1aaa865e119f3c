/*
 * Checks a two-dimensional array whose element (x, y) lies at elements[offset + x * x_step + y *
 * y_step], with x0 and y0 inside the bounds and x1 and y1 just outside. Construction and resize
 * produce a packed row-by-row layout, while copies and moves carry over whatever layout the source
 * had. The resize tests therefore read values by position and check the layout separately, often
 * starting from the strided array built by column_major. The last test covers the iterator that
 * walks such a rectangle.
 */
#include "tarvine/util/multi_array.hpp"

#include <stdexcept>
#include <utility>
#include <vector>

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
    a(2, 0) = 7;
    a(0, 1) = 9;
    // With a width of 3, (2, 0) is index 2 and (0, 1) starts the next row at index 3.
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
    // The loop only compares the copy with its source; this pins a value. Position (1, 0) is index
    // 1 * 3 + 0 = 3, which holds 4.
    EXPECT_EQ(b(1, 0), 4);
}

TEST(MultiArray, PositionsAreAbsolute) {
    byte_array a(2, 2);
    a.x0 = 5;
    a.y0 = 3;
    a.x1 = 7;
    a.y1 = 5;
    // The offset cancels the index of the first corner, 5 * 1 + 3 * 2 = 11. Thus (5, 3) maps to 0
    // and (6, 4) to -11 + 6 + 8 = 3.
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
    // The OR is zero only if every field is zero. A moved-from array differs from a default one,
    // whose x_step is 1.
    EXPECT_EQ(a.x0 | a.y0 | a.x1 | a.y1 | a.offset | a.x_step | a.y_step, 0);
    EXPECT_TRUE(a.elements.empty());
    byte_array c;
    c = std::move(b);
    EXPECT_EQ(c(1, 1), 5);
    EXPECT_EQ(b.x_step, 0);
    EXPECT_TRUE(b.elements.empty());
}

TEST(MultiArray, RefusesNegativeSidesAndCountsOutsideThirtyTwoBits) {
    // -2 x -3 would multiply to a harmless-looking 6; 65536 x 65536 wraps to 0 in 32 bits.
    const struct {
        int width, height;
    } cases[] = {{-1, 5}, {5, -1}, {-2, -3}, {70000, 70000}, {65536, 65536}, {2, 1 << 30}};
    for (const auto& c : cases) {
        EXPECT_THROW(byte_array(c.width, c.height), std::length_error)
            << c.width << "x" << c.height;
    }
    // A zero side is valid and gives no elements; only negative sides and oversized counts throw.
    EXPECT_EQ(byte_array(0, 7).elements.size(), 0u);
}

// The elements of `a` row by row, read by position.
std::vector<int> by_position(const byte_array& a) {
    std::vector<int> values;
    for (int y = a.y0; y < a.y1; ++y)
        for (int x = a.x0; x < a.x1; ++x)
            values.push_back(a(x, y));
    return values;
}

// A 3 x 2 array in column-major layout with its bounds at (1, 1): x_step 2, y_step 1.
byte_array column_major() {
    // The index is -3 + 2x + y: (1, 1) is 0, (2, 1) is 2 and (1, 2) is 1. Read by position, the
    // values are 1 to 6 in order.
    byte_array a;
    a.x0 = 1;
    a.y0 = 1;
    a.x1 = 4;
    a.y1 = 3;
    a.elements = {1, 4, 2, 5, 3, 6};
    a.x_step = 2;
    a.y_step = 1;
    a.offset = -3;
    return a;
}

TEST(MultiArray, ResizeKeepsTheIntersection) {
    byte_array square(2, 2);
    square.elements = {1, 2, 3, 4};
    // Old values keep their absolute positions and new cells are zero. After "shift by (1, 1)"
    // only the old (1, 1), value 4, is left, now in the first corner. In "strided source" column 3
    // falls outside, so 3 and 6 are dropped.
    const struct {
        const char* name;
        byte_array source;
        int x0, y0, x1, y1;
        std::vector<int> expected;  // row by row over the new bounds
    } cases[] = {
        {"(2, 2) to (3, 1)", square, 0, 0, 3, 1, {1, 2, 0}},
        {"grow both ways", square, 0, 0, 3, 3, {1, 2, 0, 3, 4, 0, 0, 0, 0}},
        {"shift by (1, 1)", square, 1, 1, 3, 3, {4, 0, 0, 0}},
        {"negative origin", square, -1, -1, 1, 1, {0, 0, 0, 1}},
        {"disjoint", square, 5, 5, 6, 7, {0, 0}},
        {"to empty", square, 0, 0, 0, 0, {}},
        {"from empty", byte_array(), 0, 0, 2, 1, {0, 0}},
        {"strided source", column_major(), 0, 0, 3, 3, {0, 0, 0, 0, 1, 2, 0, 4, 5}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        byte_array a = c.source;
        a.resize(c.x0, c.y0, c.x1, c.y1);
        EXPECT_EQ(by_position(a), c.expected);
        EXPECT_EQ(a.x0, c.x0);
        EXPECT_EQ(a.y0, c.y0);
        EXPECT_EQ(a.x1, c.x1);
        EXPECT_EQ(a.y1, c.y1);
        EXPECT_TRUE(a.is_canonical());
        EXPECT_EQ(a.elements.size(), c.expected.size());
    }
}

TEST(MultiArray, ResizeToTheSameBoundsChangesNothing) {
    byte_array a = column_major();
    a.resize(1, 1, 4, 3);
    EXPECT_EQ(a, column_major());
}

TEST(MultiArray, FailedResizeKeepsThePreviousState) {
    // Each case isolates one check. "both negative" would multiply to a plausible 6. "width past
    // 32 bits" has no rows, so its count is 0, but its width is 2147483649. "offset past 32 bits"
    // needs only two elements, yet its offset would be -(0x7fff0000 * 2).
    const struct {
        const char* name;
        int x0, y0, x1, y1;
    } cases[] = {
        {"negative width", 3, 0, 1, 4},
        {"negative height", 0, 3, 4, 1},
        {"both negative", 0, 0, -2, -3},
        {"count past 32 bits", 0, 0, 65536, 65536},
        {"width past 32 bits", -2, 0, 0x7fffffff, 0},
        {"offset past 32 bits", 0, 0x7fff0000, 2, 0x7fff0001},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        byte_array a = column_major();
        EXPECT_THROW(a.resize(c.x0, c.y0, c.x1, c.y1), std::length_error);
        EXPECT_EQ(a, column_major());
    }
}

TEST(MultiArray, CopyAssignmentCopiesTheLayout) {
    // The target starts with other bounds and a packed layout, so a field that assignment missed
    // would show.
    byte_array a(5, 5);
    a = column_major();
    EXPECT_EQ(a, column_major());
    EXPECT_EQ(by_position(a), (std::vector<int>{1, 2, 3, 4, 5, 6}));
    EXPECT_FALSE(a.is_canonical());
    EXPECT_TRUE(byte_array(3, 2).is_canonical());
}

struct visit_case {
    const char* name;
    int x0, y0, x1, y1;
    std::vector<std::pair<int, int>> visited;
};

TEST(RectangleIterator, VisitsRowByRowAndStopsAtTheEnd) {
    const visit_case cases[] = {
        {"2 x 2 at (2, 5)", 2, 5, 4, 7, {{2, 5}, {3, 5}, {2, 6}, {3, 6}}},
        {"1 x 1", -3, 4, -2, 5, {{-3, 4}}},
        {"no columns", 3, 1, 3, 4, {}},
        {"no rows", 1, 2, 4, 2, {}},
        {"inverted", 4, 4, 1, 1, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::pair<int, int>> visited;
        rectangle_iterator it(c.x0, c.y0, c.x1, c.y1);
        for (; !it.at_end(); it.advance())
            visited.emplace_back(it.x, it.y);
        EXPECT_EQ(visited, c.visited);
        // The end state is the same for empty rectangles, where advance() is never called. For "no
        // columns" the iterator must therefore begin with y at 4, not at 1.
        EXPECT_EQ(it.x, c.x0);
        EXPECT_EQ(it.y, c.y1);
    }
}

}  // namespace
}  // namespace tarvine
