#include "tarvine/util/quadtree.hpp"

#include <set>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "tarvine/core/error.hpp"

namespace tarvine {
namespace {

using cells = multi_array<unsigned char, 2>;

// Rows top first, '1' set and '0' clear; all rows have the same length.
cells from_rows(const std::vector<std::string>& rows) {
    cells a(rows.empty() ? 0 : static_cast<int>(rows[0].size()), static_cast<int>(rows.size()));
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            a(x, y) = rows[y][x] == '1' ? 1 : 0;
    return a;
}

constexpr std::uint16_t S = quadtree::set_code;
constexpr std::uint16_t C = quadtree::clear_code;

struct shape_case {
    const char* name;
    std::vector<std::string> rows;
    std::int32_t size;
    std::uint16_t root;
    std::vector<std::uint16_t> nodes;
};

TEST(Quadtree, Shapes) {
    const shape_case cases[] = {
        {"empty", {}, 0, C, {}},
        {"all set", {"1111", "1111", "1111", "1111"}, 4, S, {}},
        {"all clear", {"000", "000", "000"}, 4, C, {}},
        {"diagonal", {"10", "01"}, 2, 0, {S, C, C, S}},
        {"checkerboard", {"1010", "0101", "1010", "0101"}, 4, 1, {S, C, C, S, 0, 0, 0, 0}},
        {"one cell", {"1"}, 1, S, {}},
        // Cells beyond the array count as clear; node 0 (the right edge) is shared.
        {"three by five", {"111", "111", "111", "111", "111"}, 8, 5, {S, C, S, C, S, 0, S, 0,
                                                                      S, S, C, C, S, C, C, C,
                                                                      2, 3, C, C, 1, C, 4, C}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const quadtree tree(from_rows(c.rows));
        EXPECT_EQ(tree.size(), c.size);
        EXPECT_EQ(tree.root(), c.root);
        EXPECT_EQ(tree.nodes(), c.nodes);
    }
}

TEST(Quadtree, QueriesStayInsideTheArray) {
    const quadtree tree(from_rows({"111", "111", "111", "111", "111"}));
    EXPECT_TRUE(tree.contains(0, 0));
    EXPECT_TRUE(tree.contains(2, 4));
    // Inside the covering 8 x 8 square but outside the array.
    EXPECT_FALSE(tree.contains(3, 0));
    EXPECT_FALSE(tree.contains(0, 5));
    EXPECT_FALSE(tree.contains(-1, 0));
    EXPECT_FALSE(tree.contains(0, -1));

    const quadtree empty(cells{});
    EXPECT_FALSE(empty.contains(0, 0));
}

// Every query of an irregular region agrees with its cells, and no node is stored twice.
TEST(Quadtree, AgreesWithItsCells) {
    cells a(37, 23);
    std::uint32_t seed = 12345;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            seed = seed * 1103515245u + 12345u;
            // Blocks of 4 x 4 mostly uniform, with some noise, so both merging and sharing occur.
            const bool block = ((x / 4) * 7 + (y / 4) * 3) % 5 < 2;
            a(x, y) = (seed >> 16) % 11 == 0 ? !block : block;
        }
    }
    const quadtree tree(a);
    for (int y = -2; y < a.height() + 3; ++y) {
        for (int x = -2; x < a.width() + 3; ++x) {
            const bool inside = x >= 0 && y >= 0 && x < a.width() && y < a.height();
            ASSERT_EQ(tree.contains(x, y), inside && a(x, y) == 1) << x << "," << y;
        }
    }
    std::set<std::tuple<int, int, int, int>> distinct;
    const auto& nodes = tree.nodes();
    for (std::size_t i = 0; i < nodes.size(); i += 4)
        distinct.insert({nodes[i], nodes[i + 1], nodes[i + 2], nodes[i + 3]});
    EXPECT_EQ(distinct.size() * 4, nodes.size());
    EXPECT_GT(nodes.size(), 0u);
}

// A cell byte other than 0 or 1 would otherwise become a node index of its own (2 gives 0).
TEST(Quadtree, AnyNonZeroCellIsSet) {
    cells a(2, 2);
    a(0, 0) = 2;
    a(1, 1) = 255;
    const quadtree tree(a);
    EXPECT_EQ(tree.nodes(), (std::vector<std::uint16_t>{S, C, C, S}));
    EXPECT_TRUE(tree.contains(0, 0));
    EXPECT_FALSE(tree.contains(1, 0));
    EXPECT_TRUE(tree.contains(1, 1));
}

// Each 4 x 4 block of a 1024 x 1024 array holds its own number as a bit pattern, so the blocks
// alone need nearly every one of the 65534 node indices and their parents go beyond.
TEST(Quadtree, RefusesMoreNodesThanCodes) {
    cells a(1024, 1024);
    for (int y = 0; y < 1024; ++y) {
        for (int x = 0; x < 1024; ++x) {
            const unsigned block = static_cast<unsigned>((y / 4) * 256 + x / 4);
            a(x, y) = (block >> ((y % 4) * 4 + x % 4)) & 1;
        }
    }
    EXPECT_THROW(quadtree{a}, data_error);
}

}  // namespace
}  // namespace tarvine
