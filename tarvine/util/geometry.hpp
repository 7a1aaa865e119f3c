#pragma once

// Integer geometry: a rectangle packer, and swept collision of directed segments.
//
// Segment shapes: a moving shape (self) and obstacles (world) are lists of directed segments. A
// world segment faces a motion (dx, dy) when dx * (y1 - y0) - dy * (x1 - x0) < 0; only facing
// segments block. Intermediate values are 32-bit except where noted, so coordinates must stay
// small enough for a product of three coordinate differences to fit 32 bits. Degenerate input
// (a moving segment with equal end points, a zero vector where a direction is needed, a
// coordinate of -2^31) is refused as "no contact" or "not more aligned" rather than divided by.

#include <cstdint>
#include <optional>
#include <vector>

#include <boost/rational.hpp>

namespace tarvine {

struct int_vec2 {
    std::int32_t x = 0, y = 0;
    friend bool operator==(const int_vec2&, const int_vec2&) = default;
};

// Covers x0 <= x < x1, y0 <= y < y1. The empty rectangle is all zeros.
struct int_rect {
    std::int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    friend bool operator==(const int_rect&, const int_rect&) = default;
};

// Directed from (x0, y0) to (x1, y1).
struct int_segment {
    std::int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// Hands out sub-rectangles of a fixed area from a list of free rectangles.
class rect_packer {
public:
    explicit rect_packer(int_vec2 size);

    // The empty rectangle when no free rectangle is large enough.
    int_rect allocate(int_vec2 size);
    // Appends the rectangle unchanged: free rectangles are never merged.
    void release(const int_rect& rect);

    std::int32_t total_area;
    std::int32_t free_area;
    std::vector<int_rect> free_rects;
};

// The allowed motion of one segment test, and which point makes the first contact:
// -1 none within the motion, 0 the moving start point, 1 the moving end point, 2 the obstacle's
// start point, 3 the obstacle's end point.
struct contact {
    std::int32_t x = 0, y = 0;
    std::int32_t kind = -1;
    friend bool operator==(const contact&, const contact&) = default;
};

struct sweep_result {
    int_vec2 motion;
    std::uint64_t self_mask = 0;   // bit j for each self segment j in contact (j modulo 64)
    std::uint64_t world_mask = 0;  // bit i for each world segment i in contact (i modulo 64)
    friend bool operator==(const sweep_result&, const sweep_result&) = default;
};

contact segment_contact(const int_segment& moving, const int_segment& obstacle, int_vec2 motion);

// The contact offset along the moving segment's normal, exactly; empty when the segments do not
// meet across the motion (whether or not the motion reaches the offset). Raises
// boost::bad_rational when the offset does not fit a fraction of 32-bit integers.
std::optional<boost::rational<int>> segment_contact_exact(const int_segment& moving,
                                                          const int_segment& obstacle,
                                                          int_vec2 motion);

// How far self may move by `motion` before touching world, and which segments touch then.
sweep_result sweep_segments(const std::vector<int_segment>& self,
                            const std::vector<int_segment>& world, int_vec2 motion);

// The part of `motion` that remains possible along the obstacles self already touches.
int_vec2 slide_segments(const std::vector<int_segment>& self, const std::vector<int_segment>& world,
                        int_vec2 motion);

// True when b points more nearly in the direction of c than a does.
bool more_aligned(int_vec2 a, int_vec2 b, int_vec2 c);

}  // namespace tarvine
