/*
 * Checks that first_difference gives the same answer for pictures and for bitmaps. Each row of the
 * table holds two pictures and the text expected; drawn() makes the bitmaps from those same
 * pictures, so one row serves all three pairings.
 */
#include "tarvine/testing/picture.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tarvine/glimmora/bitmap.hpp"

namespace tarvine::testing {
namespace {

// A bitmap with the pixels of the picture that are not clear_pixel written, the others left
// unwritten.
glimmora::bitmap drawn(const picture& p) {
    glimmora::bitmap b(p.width, p.height);
    for (std::int32_t y = 0; y < p.height; ++y)
        for (std::int32_t x = 0; x < p.width; ++x)
            if (p.get(x, y) != clear_pixel)
                *b.pixel({x, y}) = p.get(x, y);
    return b;
}

TEST(Picture, FirstDifferenceNamesTheSizesOrTheFirstPixelRowAfterRow) {
    picture two_by_two(2, 2);
    two_by_two.fill(0, 0, 2, 2, 0x00102030);
    picture later_rows_too = two_by_two;
    // Two pixels differ: going down the columns would meet (0, 1) first, going along the rows
    // meets (1, 0), which is the one expected.
    later_rows_too.set(0, 1, 0x00ffffff);
    later_rows_too.set(1, 0, 0x80000000);
    picture set_outside = two_by_two;
    // Both lie outside and must change nothing. In a row-by-row layout two wide, an unchecked (2,
    // 0) would land on (0, 1), and (-1, 1) on (1, 0).
    set_outside.set(2, 0, 0x00ffffff);
    set_outside.set(-1, 1, 0x00ffffff);
    struct row {
        const char* name;
        picture drawn;
        picture expected;
        std::string difference;
    };
    const std::vector<row> rows{
        {"same", two_by_two, two_by_two, ""},
        {"nothing drawn", picture(3, 1), picture(3, 1), ""},
        {"set outside", set_outside, two_by_two, ""},
        {"first in row order", later_rows_too, two_by_two,
         "at (1, 0): 80000000 instead of 00102030"},
        {"unwritten", picture(2, 2), two_by_two, "at (0, 0): ff000000 instead of 00102030"},
        {"sizes", picture(2, 1), picture(1, 2), "the sizes differ: 2 by 1 instead of 1 by 2"},
        {"same pixels, other shape", picture(4, 1), picture(2, 2),
         "the sizes differ: 4 by 1 instead of 2 by 2"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(first_difference(r.drawn, r.expected), r.difference);
        // For the "unwritten" row this bitmap has no pixel written, yet must be reported as
        // ff000000 like the picture.
        EXPECT_EQ(first_difference(drawn(r.drawn), r.expected), r.difference);
        EXPECT_EQ(first_difference(drawn(r.drawn), drawn(r.expected)), r.difference);
    }
}

}  // namespace
}  // namespace tarvine::testing
