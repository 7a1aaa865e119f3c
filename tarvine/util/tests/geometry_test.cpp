/*
 * Tests a rectangle packer and the integer collision routines for line segments. segment_contact
 * moves one segment towards one obstacle, sweep_segments takes the shortest contact over two
 * lists, and slide_segments turns a motion along the surfaces already touched. The expected values
 * pin down the rounding, the choice among equal candidates and the inputs that are refused.
 * Direction matters throughout: the order of a segment's end points decides which side it faces,
 * so swapping them changes the result.
 */
#include "tarvine/util/geometry.hpp"

#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tarvine/testing/log_capture.hpp"

namespace tarvine {
namespace {

// The one 32-bit value whose negation does not fit in 32 bits; the cases below expect it to be
// refused.
constexpr std::int32_t int_min = std::numeric_limits<std::int32_t>::min();

TEST(RectPacker, WholeAreaThenNothing) {
    rect_packer packer({256, 256});
    EXPECT_EQ(packer.allocate({256, 256}), (int_rect{0, 0, 256, 256}));
    EXPECT_TRUE(packer.free_rects.empty());
    EXPECT_EQ(packer.free_area, 0);
    // An empty rectangle is the answer when nothing fits. total_area keeps the full size, whatever
    // has been handed out.
    EXPECT_EQ(packer.allocate({1, 1}), int_rect{});
    EXPECT_EQ(packer.total_area, 256 * 256);
}

TEST(RectPacker, SplitsRightStripThenStripBelow) {
    rect_packer packer({100, 50});
    EXPECT_EQ(packer.allocate({30, 20}), (int_rect{0, 0, 30, 20}));
    // The right strip keeps the full height, while the strip below is only as wide as the request:
    // 70 * 50 + 30 * 30 = 4400, which is 5000 less the 600 handed out.
    EXPECT_EQ(packer.free_rects, (std::vector<int_rect>{{30, 0, 100, 50}, {0, 20, 30, 50}}));
    EXPECT_EQ(packer.free_area, 4400);
    EXPECT_EQ(packer.total_area, 5000);
}

TEST(RectPacker, ChoosesExactFitsThenTheLastSmallest) {
    // Among the free rectangles that are large enough, the number of exactly matching sides counts
    // first, then the smaller area, then the later place in the list. In the first case 5 by 20
    // (area 100) beats 8 by 8 (area 64) because its width is exact.
    const struct {
        const char* name;
        std::vector<int_rect> free;
        int_vec2 size;
        int_rect expected;
    } cases[] = {
        {"exact width beats a smaller loose fit",
         {{0, 0, 8, 8}, {20, 0, 25, 20}},
         {5, 5},
         {20, 0, 25, 5}},
        {"two exact fits beat one", {{0, 0, 5, 9}, {10, 0, 15, 5}}, {5, 5}, {10, 0, 15, 5}},
        {"of equal candidates the later", {{0, 0, 9, 9}, {10, 0, 19, 9}}, {5, 5}, {10, 0, 15, 5}},
        {"smaller area wins among equal scores",
         {{0, 0, 7, 7}, {10, 0, 19, 9}},
         {5, 5},
         {0, 0, 5, 5}},
        {"too small everywhere", {{0, 0, 4, 9}, {10, 0, 19, 4}}, {5, 5}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        rect_packer packer({100, 100});
        // Replaces the list directly, so free_area still describes the untouched 100 by 100 area;
        // only the returned rectangle means anything here.
        packer.free_rects = c.free;
        EXPECT_EQ(packer.allocate(c.size), c.expected);
    }
}

TEST(RectPacker, ReleaseAppendsUnmerged) {
    rect_packer packer({10, 10});
    const int_rect top = packer.allocate({10, 5});
    // The request takes the full width, so no right strip of zero width is recorded.
    EXPECT_EQ(packer.free_rects, (std::vector<int_rect>{{0, 5, 10, 10}}));
    packer.release(top);
    // Together the two halves cover the whole square again, yet a request for 10 by 10 would fit
    // neither of them.
    EXPECT_EQ(packer.free_rects, (std::vector<int_rect>{{0, 5, 10, 10}, {0, 0, 10, 5}}));
    EXPECT_EQ(packer.free_area, 100);
}

// The moving segment lies on y = 0 from x = 10 to x = 0; y grows downwards.
const int_segment floor_edge{10, 0, 0, 0};

struct contact_case {
    const char* name;
    int_segment moving, obstacle;
    int_vec2 motion;
    // The motion that remains, then the end point that touches: 0 and 1 for the start and end of
    // the moving segment, 2 and 3 for those of the obstacle. With -1 there is no contact, and the
    // motion comes back unchanged.
    contact expected;
};

TEST(SegmentContact, Cases) {
    // In the first case all four end points meet at distance 5, and 3 is the one reported. Where
    // an end point meets the inside of a segment, the height is interpolated: the obstacle from
    // (-10, 2) to (10, 6) stands at 4 where x is 0, hence the motion (0, 4).
    const contact_case cases[] = {
        {"obstacle end point", floor_edge, {0, 5, 10, 5}, {0, 10}, {0, 5, 3}},
        {"out of reach", floor_edge, {0, 5, 10, 5}, {0, 3}, {0, 3, -1}},
        {"reversed moving segment", {0, 0, 10, 0}, {0, 5, 10, 5}, {0, 10}, {0, 10, -1}},
        {"obstacle start point", floor_edge, {5, 4, 15, 8}, {0, 10}, {0, 4, 2}},
        {"moving end point", floor_edge, {-10, 2, 10, 6}, {0, 10}, {0, 4, 1}},
        {"moving start point", floor_edge, {0, 8, 20, 4}, {0, 10}, {0, 6, 0}},
        // 8 - 40/30 truncated toward zero.
        {"truncated correction", floor_edge, {0, 8, 30, 4}, {0, 10}, {0, 7, 0}},
        // -3 * 5 / 10 rounds down to -2.
        {"diagonal motion rounds down", floor_edge, {0, 5, 10, 5}, {-3, 10}, {-2, 5, 0}},
        {"no motion", floor_edge, {0, 5, 10, 5}, {0, 0}, {0, 0, -1}},
        // Outside the domain: refused instead of dividing by zero.
        {"degenerate moving segment", {3, 0, 3, 0}, {0, 5, 10, 5}, {0, 10}, {0, 10, -1}},
        {"coordinate -2^31", {10, 0, int_min, 0}, {0, 5, 10, 5}, {0, 10}, {0, 10, -1}},
        {"motion -2^31", floor_edge, {0, 5, 10, 5}, {0, int_min}, {0, int_min, -1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(segment_contact(c.moving, c.obstacle, c.motion), c.expected);
    }
}

TEST(SegmentContact, ExactOffsets) {
    using r = boost::rational<int>;
    // The offset is a distance, not a share of the motion: it is 5 for a motion of 10 and of 3
    // alike. The interpolated case keeps 8 - 4/3 = 20/3, which segment_contact gives as 7.
    const struct {
        const char* name;
        int_segment obstacle;
        int_vec2 motion;
        std::optional<r> expected;
    } cases[] = {
        {"whole number", {0, 5, 10, 5}, {0, 10}, r(5)},
        {"beyond the motion still given", {0, 5, 10, 5}, {0, 3}, r(5)},
        {"interpolated", {0, 8, 30, 4}, {0, 10}, r(20, 3)},
        {"moving end point", {-10, 2, 10, 6}, {0, 10}, r(4)},
        {"no meeting", {10, 5, 0, 5}, {0, 10}, std::nullopt},
        {"zero motion refused", {0, 5, 10, 5}, {0, 0}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(segment_contact_exact(floor_edge, c.obstacle, c.motion), c.expected);
    }
}

TEST(SegmentContact, ExactOffsetTooFineRaises) {
    // The correction is -(2^31 - 1) / (2^32 - 3): its denominator does not fit 32 bits.
    const int_segment moving{1, 0, 0, 0};
    const int_segment obstacle{-2147483646, 1, 2147483647, 0};
    try {
        segment_contact_exact(moving, obstacle, {0, 1});
        FAIL() << "no exception";
    } catch (const boost::bad_rational& e) {
        // This is Boost's default text for the exception type; the denominator here is too large,
        // not zero.
        EXPECT_STREQ(e.what(), "bad rational: zero denominator");
    }
}

TEST(SweepSegments, ShortestContactsSetTheirBits) {
    // Bit n of a mask stands for segment n of its list, so the edge from x = 30 to 20 is bit 1 of
    // the self mask.
    const std::vector<int_segment> self{floor_edge, {30, 0, 20, 0}};
    const struct {
        const char* name;
        std::vector<int_segment> world;
        // Motion, self mask, world mask. When a shorter contact replaces a longer one, the bits of
        // the longer one must go: in the fourth case world segment 0 at distance 8 gives way to
        // segment 1 at distance 5, which leaves 0b01 and 0b10.
        sweep_result expected;
    } cases[] = {
        {"one contact", {{0, 5, 10, 5}}, {{0, 5}, 0b01, 0b1}},
        {"nothing in the way", {{0, 50, 10, 50}}, {{0, 10}, 0, 0}},
        {"two of equal length", {{0, 5, 10, 5}, {20, 5, 30, 5}}, {{0, 5}, 0b11, 0b11}},
        {"a shorter one replaces", {{20, 8, 30, 8}, {0, 5, 10, 5}}, {{0, 5}, 0b01, 0b10}},
        // Closer, and segment_contact alone would report it, but it does not face the motion.
        {"not facing", {{6, 2, 5, 2}, {0, 5, 10, 5}}, {{0, 5}, 0b01, 0b10}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(sweep_segments(self, c.world, {0, 10}), c.expected);
    }
    // The obstacle runs the same way as floor_edge, from right to left. segment_contact still
    // reports it at distance 2, so it is the sweep that leaves it out.
    EXPECT_EQ(segment_contact(floor_edge, {6, 2, 5, 2}, {0, 10}), (contact{0, 2, 3}));
}

TEST(SweepSegments, MoreThanSixtyFourSegmentsLogAndWrapTheirBits) {
    log_capture capture;
    // All 65 segments touch at the same distance. Numbers 0 to 63 already fill the mask, and the
    // bit of number 64 falls on one of theirs.
    const std::vector<int_segment> self(65, floor_edge);
    const std::vector<int_segment> world(65, int_segment{0, 5, 10, 5});
    const sweep_result result = sweep_segments(self, world, {0, 10});
    EXPECT_EQ(result.motion, (int_vec2{0, 5}));
    EXPECT_EQ(result.self_mask, ~std::uint64_t{0});
    EXPECT_EQ(result.world_mask, ~std::uint64_t{0});
    const auto lines = capture.lines();
    // One message for each list, not one for each segment or pair.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].level, 4);
    EXPECT_EQ(lines[0].text, "Unable to report all collisions: self bounds > 64");
    EXPECT_EQ(lines[1].level, 4);
    EXPECT_EQ(lines[1].text, "Unable to report all collisions: world bounds > 64");
}

TEST(SlideSegments, Cases) {
    // Runs from left to right, against floor_edge, and touches it at distance zero. It takes away
    // the downward part of a motion and leaves the horizontal part.
    const int_segment flat_floor{-20, 0, 20, 0};
    // In the slope case the share is (10 * 10 - 5 * 10) / 200 = 1/4, so the exact projection is
    // (2.5, -2.5); rounding down turns it into (2, -3) and not (2, -2).
    const struct {
        const char* name;
        std::vector<int_segment> world;
        int_vec2 motion;
        int_vec2 expected;
    } cases[] = {
        {"no motion", {flat_floor}, {0, 0}, {0, 0}},
        {"nothing touches", {{0, 50, 10, 50}}, {3, 4}, {3, 4}},
        {"along a floor to the right", {flat_floor}, {5, 5}, {5, 0}},
        {"along a floor to the left", {flat_floor}, {-5, 5}, {-5, 0}},
        // Touching at the moving start point: the candidate runs from there to the slope's end,
        // and the projection of (10, 5) onto (10, -10) rounds down to (2, -3).
        {"up a slope", {{0, 10, 20, -10}}, {10, 5}, {2, -3}},
        // Touches at zero distance, but does not face the motion.
        {"not facing", {{5, 0, 4, 3}}, {5, 5}, {5, 5}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(slide_segments({floor_edge}, c.world, c.motion), c.expected);
    }
}

TEST(MoreAligned, Cases) {
    // True when b points more closely along c than a does; a tie gives false. Only direction
    // counts, not length: (30, 40) and (3, 4) are equal. In the last case b lies exactly along c
    // and a is at right angles to it, so the false comes from the refusal alone.
    const struct {
        int_vec2 a, b, c;
        bool expected;
    } cases[] = {
        {{1, 0}, {1, 1}, {0, 1}, true},
        {{1, 1}, {1, 0}, {0, 1}, false},
        {{2, 0}, {5, 0}, {0, 1}, false},  // equally aligned
        {{0, -1}, {1, 0}, {0, 1}, true},
        {{3, -4}, {3, 4}, {1, 1}, true},
        {{30, 40}, {3, 4}, {1, 1}, false},  // reduced first
        // Zero vectors and -2^31 are refused.
        {{0, 0}, {1, 0}, {1, 0}, false},
        {{1, 0}, {0, 0}, {1, 0}, false},
        {{0, -1}, {1, 0}, {0, 0}, false},
        {{0, -1}, {int_min, 0}, {-1, 0}, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(more_aligned(c.a, c.b, c.c), c.expected)
            << c.a.x << "," << c.a.y << " " << c.b.x << "," << c.b.y << " " << c.c.x << ","
            << c.c.y;
    }
}

}  // namespace
}  // namespace tarvine
