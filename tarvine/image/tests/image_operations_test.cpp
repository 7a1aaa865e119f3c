/*
 * Checks the pixel operations against values worked out by hand: taking levels from pixels and
 * back, blending one picture over another in place, and shrinking by averaging blocks. A pixel
 * holds transparency in its top byte, 0 being opaque, followed by red, green and blue. The last
 * test then runs the operations on random pictures in other memory layouts and requires the result
 * of the canonical copy, so the exact cases need canonical arrays alone.
 */
#include "tarvine/image/image_operations.hpp"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <random>
#include <stdexcept>
#include <vector>

#include <gtest/gtest.h>

#include "tarvine/testing/array_layouts.hpp"

namespace tarvine {
namespace {

using pixels = multi_array<unsigned int, 2>;
using levels = multi_array<unsigned char, 2>;
using testing::layout;
using testing::other_layouts;
using testing::relaid;
using testing::same_picture;

// `rows` must hold width * height values, one row after the other; the assignment replaces the
// elements without checking their number.
template <typename T>
multi_array<T, 2> make(int width, int height, const std::vector<T>& rows) {
    multi_array<T, 2> a(width, height);
    a.elements = rows;
    return a;
}

template <typename T>
multi_array<T, 2> random_array(std::mt19937& random, int width, int height) {
    multi_array<T, 2> a(width, height);
    for (auto& e : a.elements)
        e = static_cast<T>(random());
    return a;
}

TEST(ToLevels, TakesTheGreenByte) {
    // In each pixel the green byte differs from the other three, so taking a wrong channel would
    // show.
    const pixels p = make<unsigned>(3, 1, {0x00123456, 0xff00ff00, 0x80ff00ff});
    const levels l = to_levels(p);
    EXPECT_EQ(l, make<unsigned char>(3, 1, {0x34, 0xff, 0x00}));
    EXPECT_TRUE(l.is_canonical());
}

// Each channel is c0 + (c1 - c0) * level / 255, truncated. At level 200 the channels 1, 2 and 3
// over black become 0.78, 1.57 and 2.35, hence 0, 1 and 2.
TEST(FromLevels, MixesChannelsAndOpacityLinearly) {
    const struct {
        const char* name;
        std::uint32_t c0, c1;
        unsigned char level;
        std::uint32_t expected;
    } cases[] = {
        {"black to white, 128", 0x00000000, 0x00ffffff, 128, 0x00808080},
        {"level 0 is c0", 0x40102030, 0x80405060, 0, 0x40102030},
        {"level 255 is c1", 0x40102030, 0x80405060, 255, 0x80405060},
        // Opacity 0 to 255 at 128 is 128, transparency 127.
        {"transparent to white, 128", 0xff000000, 0x00ffffff, 128, 0x7f808080},
        {"rounds down", 0x00000000, 0x00010203, 200, 0x00000102},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const pixels p = from_levels(make<unsigned char>(1, 1, {c.level}), c.c0, c.c1);
        EXPECT_EQ(p, make<unsigned>(1, 1, {c.expected}));
    }
}

// Colours are already multiplied by their opacity: the source's are added as they are, the
// destination's are first scaled by the source's transparency / 255. In "premultiplied sum" blue
// 0x80 becomes 128 * 128 / 255 = 64 and red 0x40 is added beside it. In "saturates" 255 + 128 =
// 383 is held at 255.
TEST(BlendOver, SourceOverDestination) {
    const struct {
        const char* name;
        std::uint32_t dest, source, expected;
    } cases[] = {
        // 0x40 under 0x80: 128 - 191 * 128 / 255 = 33; colours times 128 / 255, rounded down.
        {"half over quarter", 0x40ff8040, 0x80000000, 0x21804020},
        {"opaque replaces", 0x00123456, 0x00abcdef, 0x00abcdef},
        {"invisible keeps", 0x40123456, 0xff000000, 0x40123456},
        {"premultiplied sum", 0x00000080, 0x80400000, 0x00400040},
        // Colour beyond the opacity saturates instead of carrying into the next channel.
        {"saturates", 0x00ffffff, 0x80ffffff, 0x00ffffff},
        {"saturates red only", 0x00ff0000, 0x80ff0000, 0x00ff0000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        pixels dest = make<unsigned>(1, 1, {c.dest});
        blend_over(dest, make<unsigned>(1, 1, {c.source}), 0, 0);
        EXPECT_EQ(dest.elements[0], c.expected);
    }
}

TEST(BlendOver, WorksOnTheIntersectionOnly) {
    // Both pictures are opaque, so a covered pixel is simply replaced and the expected arrays show
    // where each source pixel landed.
    const pixels source = make<unsigned>(2, 2, {0x00000001, 0x00000002, 0x00000003, 0x00000004});
    const pixels dest = make<unsigned>(3, 2, {0x00a, 0x00b, 0x00c, 0x00d, 0x00e, 0x00f});
    constexpr std::int32_t max = std::numeric_limits<std::int32_t>::max();
    constexpr std::int32_t min = std::numeric_limits<std::int32_t>::min();
    const struct {
        const char* name;
        // The extreme values matter because adding the source's side to the largest one overflows
        // 32 bits; a wrapped sum could make a distant source appear to overlap.
        std::int32_t dx, dy;
        std::vector<unsigned> expected;
    } cases[] = {
        {"at the origin", 0, 0, {0x001, 0x002, 0x00c, 0x003, 0x004, 0x00f}},
        {"moved right", 2, 0, {0x00a, 0x00b, 0x001, 0x00d, 0x00e, 0x003}},
        {"(-1, -1) draws (1, 1) at (0, 0)", -1, -1, {0x004, 0x00b, 0x00c, 0x00d, 0x00e, 0x00f}},
        {"wholly outside", 3, 0, dest.elements},
        {"far right", max, 0, dest.elements},
        {"far up left", min, min, dest.elements},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        pixels d = dest;
        blend_over(d, source, c.dx, c.dy);
        EXPECT_EQ(d.elements, c.expected);
    }

    // Bounds are absolute: a source whose bounds begin at (1, 0) lands one column further right.
    pixels d = dest;
    // The source's first row lands on columns 1 and 2 of row 1; its second row falls below the
    // picture.
    blend_over(d, relaid(source, layout::canonical, 1, 0), 0, 1);
    EXPECT_EQ(d.elements, (std::vector<unsigned>{0x00a, 0x00b, 0x00c, 0x00d, 0x001, 0x002}));
}

TEST(Downscale, AveragesWholeBlocks) {
    // The largest byte is 14 * 4 = 56, so the multiples never carry into a neighbouring byte and a
    // block's mean can be written as one factor.
    std::vector<unsigned> five_by_three;
    for (unsigned i = 0; i < 15; ++i)
        five_by_three.push_back(i * 0x04030201u);
    const pixels big = make<unsigned>(5, 3, five_by_three);
    // Incomplete blocks at the right and bottom are dropped: of 5 x 3, column 4 and row 2 do not
    // count. A side shorter than the factor limits the block in that direction alone, so 2 x 4 by
    // 3 averages 2 x 3 pixels: 21 / 6 gives 3. Bytes are averaged apart: 0xff + 0x01 = 256 gives
    // 0x80 and must not spill into the next channel.
    const struct {
        const char* name;
        pixels source;
        int factor;
        pixels expected;
    } cases[] = {
        // Columns 0-3, rows 0-1: blocks {0, 1, 5, 6} and {2, 3, 7, 8}, means 3 and 5 per unit.
        {"5 x 3 by 2", big, 2, make<unsigned>(2, 1, {3 * 0x04030201u, 5 * 0x04030201u})},
        {"3 x 3 by 4: mean of all nine", make<unsigned>(3, 3, {0, 1, 2, 3, 4, 5, 6, 7, 9}), 4,
         make<unsigned>(1, 1, {4})},
        {"1 x 1 by 7", make<unsigned>(1, 1, {0x12345678}), 7, make<unsigned>(1, 1, {0x12345678})},
        {"bytes apart, truncated", make<unsigned>(2, 1, {0x00ff00ff, 0x01010001}), 2,
         make<unsigned>(1, 1, {0x00800080})},
        {"narrower than the factor", make<unsigned>(2, 4, {1, 2, 3, 4, 5, 6, 7, 8}), 3,
         make<unsigned>(1, 1, {3})},
        {"by 1", big, 1, big},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(downscale(c.source, c.factor), c.expected);
    }

    // Levels truncate as pixels do: 14 / 4 gives 3, 23 / 4 gives 5, and below 509 / 2 gives 254.
    EXPECT_EQ(downscale(make<unsigned char>(4, 2, {1, 2, 3, 4, 5, 6, 7, 9}), 2),
              make<unsigned char>(2, 1, {3, 5}));
    EXPECT_EQ(downscale(make<unsigned char>(2, 1, {255, 254}), 2),
              make<unsigned char>(1, 1, {254}));
}

TEST(Downscale, ABlockWhoseSumPassesThirtyTwoBitsKeepsItsMean) {
    // 4105^2 * 255 is just above 2^32: one block, 17 MB of levels.
    constexpr int side = 4105;
    // 4105 is the smallest side with this property. A 32-bit sum would wrap to 2044079, and
    // dividing that by 16851025 elements would give 0.
    levels full(side, side);
    std::fill(full.elements.begin(), full.elements.end(), static_cast<unsigned char>(255));
    const levels mean = downscale(full, side);
    ASSERT_EQ(mean.elements.size(), 1u);
    EXPECT_EQ(int{mean.elements[0]}, 255);
}

TEST(Downscale, RefusesFactorsBelowOneAndCopiesArraysWithoutElements) {
    const pixels p = make<unsigned>(2, 2, {1, 2, 3, 4});
    for (int factor : {0, -1, std::numeric_limits<int>::min()}) {
        EXPECT_THROW(downscale(p, factor), std::invalid_argument) << factor;
        EXPECT_THROW(downscale(levels(2, 2), factor), std::invalid_argument) << factor;
    }
    // A side of 0 would make blocks of no elements to divide by.
    for (const pixels& empty : {pixels(), pixels(0, 5), pixels(5, 0)})
        EXPECT_EQ(downscale(empty, 2), empty);
}

// Loops take a fast path over contiguous rows; any other layout must give the same result.
TEST(ImageOperations, AnyLayoutGivesTheResultOfItsCanonicalCopy) {
    // The fixed seed makes a failure repeat with the same pictures.
    std::mt19937 random(5);
    for (int height = 1; height <= 5; ++height) {
        for (int width = 1; width <= 5; ++width) {
            SCOPED_TRACE(::testing::Message() << width << " x " << height);
            const pixels p = random_array<unsigned>(random, width, height);
            const levels l = random_array<unsigned char>(random, width, height);
            // Drawn at (1, -1), its lower row meets row 0 from column 1 on and its upper row is
            // cut off. With a width of 1 nothing overlaps, which covers the empty case.
            const pixels over = random_array<unsigned>(random, 3, 2);
            pixels blended = p;
            blend_over(blended, over, 1, -1);
            for (layout kind : other_layouts) {
                SCOPED_TRACE(static_cast<int>(kind));
                // The shifted bounds must not influence the level conversions or the averages:
                // blocks are counted from the picture's own corner, not from coordinate 0.
                const pixels p2 = relaid(p, kind, 7, -4);
                const levels l2 = relaid(l, kind, -2, 9);
                EXPECT_EQ(to_levels(p2), to_levels(p));
                EXPECT_EQ(from_levels(l2, 0x80102030, 0x00f0e0d0),
                          from_levels(l, 0x80102030, 0x00f0e0d0));
                for (int factor : {2, 3})
                    EXPECT_EQ(downscale(p2, factor), downscale(p, factor));
                EXPECT_EQ(downscale(l2, 2), downscale(l, 2));
                EXPECT_TRUE(same_picture(downscale(p2, 1), p));

                // Same bounds, other layouts, on both sides.
                pixels dest = relaid(p, kind, 0, 0);
                // The bounds stay at the origin here, because blending places pictures by their
                // absolute bounds and shifted ones would change the overlap with `blended`.
                blend_over(dest, relaid(over, kind, 0, 0), 1, -1);
                EXPECT_TRUE(same_picture(dest, blended));
            }
        }
    }
}

}  // namespace
}  // namespace tarvine
