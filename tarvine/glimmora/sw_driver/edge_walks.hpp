#pragma once

// The two walks that turn corners into spans, row by row from the top: the polygon walk of the
// four-point draws and the trapezoid walk of the scaled blit. Internal to the software pixel
// routines; each calls span(row, first column, end column[, source start, source step]) for the
// rows inside the clip rectangle, in 64-bit 16.16 arithmetic.

#include <algorithm>
#include <cstdint>

#include "tarvine/glimmora/primitives.hpp"
#include "tarvine/glimmora/sw_driver/fixed_point.hpp"

namespace tarvine::glimmora::software_driver::detail {

// The last quotient of each axis, reused while numerator and divisor repeat (every row of a
// rectangle has the same span).
class step_divider {
public:
    template <bool Floor>
    wide_pair divide(wide_pair numerator, std::int64_t divisor) {
        if (numerator != numerator_ || divisor != divisor_) {
            numerator_ = numerator;
            divisor_ = divisor;
            quotient_ = numerator;
            if constexpr (Floor)
                divide_floor(quotient_, divisor);
            else
                quotient_ = {numerator.x / divisor, numerator.y / divisor};
        }
        return quotient_;
    }

private:
    wide_pair numerator_, quotient_;
    std::int64_t divisor_ = 0;
};

inline std::int32_t row_of(std::int32_t y) {
    return y >> 16;
}

// The polygon of `count` corners (joined in order, the last to the first), rows from the top
// corner's row down to where the two edge walkers meet, within the clip rectangle's rows.
// With move_taken_up, an edge a walker takes up above the current row (a walker that climbed
// and descends again) starts at the current row, as if its rows above had been walked.
template <bool Textured, class Span>
void walk_polygon(const quad_corner* c, int count, const rect<std::int32_t>& clip,
                  bool move_taken_up, Span&& span) {
    if (count <= 0)
        return;
    int top = 0;
    for (int i = 1; i < count; ++i)
        if (c[i].y < c[top].y)
            top = i;
    struct walker {
        int index;
        std::int32_t end_row;
        std::int64_t x = 0, dx = 0;
        wide_pair uv, duv;
    };
    std::int32_t row = std::max(row_of(c[top].y), clip.y0);
    walker back{top, row, 0, 0, {}, {}}, forth = back;
    bool met = true;
    // Takes the walker onto its next edge; false once the walkers meet the second time.
    auto advance = [&](walker& w, int direction) {
        if (back.index == forth.index) {
            if (!met)
                return false;
            met = false;
        }
        const int next = (w.index + direction + count) % count;
        const std::int32_t first_row = row_of(c[w.index].y);
        w.end_row = row_of(c[next].y);
        const std::int64_t rows = std::int64_t{w.end_row} - first_row;
        if (rows != 0) {
            const auto delta = corner_difference(c[next], c[w.index]);
            // The values start half a row into the edge.
            w.dx = floor_div(delta[0], rows);
            w.x = c[w.index].x + (w.dx >> 1);
            if constexpr (Textured) {
                w.duv = {delta[2], delta[3]};
                divide_floor(w.duv, rows);
                w.uv = w.duv;
                halve_floor(w.uv);
                add_point(w.uv, {c[w.index].u, c[w.index].v});
            }
            if (move_taken_up && first_row < row) {
                w.x += w.dx * (row - first_row);
                if constexpr (Textured)
                    add_point(w.uv, w.duv, row - first_row);
            }
        }
        w.index = next;
        return true;
    };
    step_divider divider;
    for (;;) {
        if (row >= back.end_row) {
            if (!advance(back, -1))
                return;
            continue;
        }
        if (row >= forth.end_row) {
            do {
                if (!advance(forth, 1))
                    return;
            } while (forth.end_row <= row);
        }
        const std::int32_t band_end = std::min({back.end_row, forth.end_row, clip.y1});
        if (band_end <= row)
            return;
        for (; row < band_end; ++row) {
            const walker& left = back.x < forth.x ? back : forth;
            const walker& right = back.x < forth.x ? forth : back;
            const std::int64_t first = left.x >> 16, width = (right.x >> 16) - first;
            if (width > 0) {
                if constexpr (Textured)
                    span(row, first, first + width, left.uv,
                         divider.divide<false>({right.uv.x - left.uv.x, right.uv.y - left.uv.y},
                                               width));
                else
                    span(row, first, first + width);
            }
            for (walker* w : {&back, &forth}) {
                w->x += w->dx;
                if constexpr (Textured)
                    add_point(w->uv, w->duv);
            }
        }
    }
}

// The rows from corner 0's row to corner 2's between a left edge from corner 0 to corner 2 and a
// right edge from corner 1 to corner 3 (top-left, top-right, bottom-left, bottom-right), within
// the clip rectangle's rows. x starts exactly at the corners; source positions half a row in.
template <class Span>
void walk_trapezoid(const quad_corner* c, const rect<std::int32_t>& clip, Span&& span) {
    const std::int32_t first_row = row_of(c[0].y);
    const std::int64_t rows = std::int64_t{row_of(c[2].y)} - first_row;
    if (rows <= 0)
        return;
    struct edge {
        std::int64_t x, dx;
        wide_pair uv, duv;
    };
    auto make_edge = [&](const quad_corner& from, const quad_corner& to) {
        const auto delta = corner_difference(to, from);
        edge e{from.x, floor_div(delta[0], rows), {}, {delta[2], delta[3]}};
        divide_floor(e.duv, rows);
        e.uv = e.duv;
        halve_floor(e.uv);
        add_point(e.uv, {from.u, from.v});
        return e;
    };
    edge left = make_edge(c[0], c[2]), right = make_edge(c[1], c[3]);
    std::int32_t row = first_row;
    if (row < clip.y0) {
        const std::int64_t skipped = std::min<std::int64_t>(std::int64_t{clip.y0} - row, rows);
        for (edge* e : {&left, &right}) {
            e->x += e->dx * skipped;
            add_point(e->uv, e->duv, skipped);
        }
        row = static_cast<std::int32_t>(row + skipped);
    }
    const std::int64_t end = std::min<std::int64_t>(first_row + rows, clip.y1);
    step_divider divider;
    for (; row < end; ++row) {
        const std::int64_t first = left.x >> 16, count = (right.x >> 16) - first;
        if (count > 0)
            span(row, first, first + count, left.uv,
                 divider.divide<true>({right.uv.x - left.uv.x, right.uv.y - left.uv.y}, count));
        for (edge* e : {&left, &right}) {
            e->x += e->dx;
            add_point(e->uv, e->duv);
        }
    }
}

}  // namespace tarvine::glimmora::software_driver::detail
