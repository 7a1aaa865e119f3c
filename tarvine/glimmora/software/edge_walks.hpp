#pragma once

// The two walks that turn corners into spans, row by row from the top: the polygon walk of the
// four-point draws and the trapezoid walk of the scaled blit. Internal to the software pixel
// routines; each hands the rows inside the clip rectangle to a drawer (spans.hpp), in 64-bit
// 16.16 arithmetic.

#include <algorithm>
#include <cstdint>

#include "tarvine/glimmora/primitives.hpp"
#include "tarvine/glimmora/software/fixed_point.hpp"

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

// An axis-aligned rectangle of four corners whose source positions form a parallelogram (they
// move alike down both vertical edges), as every rectangle draw makes them: each of its rows is
// one span of the same columns with the same step. The band is what scan_polygon draws for it,
// found without walking.
struct rectangle_band {
    std::int32_t row, row_end;        // the rows of the rectangle
    std::int64_t first, end;          // its columns
    wide_pair start, row_step, step;  // source: first pixel of the first row, per row, per pixel
};

template <bool Textured>
bool as_rectangle(const quad_corner* c, int count, rectangle_band& band) {
    if (count != 4)
        return false;
    // Corners r, r + 1 share a row and so do r + 2, r + 3; r + 1, r + 2 share a column.
    for (int r = 0; r < 2; ++r) {
        const quad_corner &a = c[r], &b = c[r + 1], &e = c[(r + 2) % 4], &d = c[(r + 3) % 4];
        if (a.y != b.y || e.y != d.y || b.x != e.x || d.x != a.x)
            continue;
        // Each vertical edge from its top corner to its bottom corner, the left one first.
        const bool down = a.y <= d.y;
        const quad_corner* edges[2][2] = {{down ? &a : &d, down ? &d : &a},
                                          {down ? &b : &e, down ? &e : &b}};
        if (edges[1][0]->x < edges[0][0]->x)
            std::swap(edges[0], edges[1]);
        const quad_corner &top_left = *edges[0][0], &bottom_left = *edges[0][1];
        const quad_corner &top_right = *edges[1][0], &bottom_right = *edges[1][1];
        if (Textured &&
            corner_difference(bottom_left, top_left) != corner_difference(bottom_right, top_right))
            return false;
        band.row = top_left.y >> 16;
        band.row_end = bottom_left.y >> 16;
        band.first = top_left.x >> 16;
        band.end = top_right.x >> 16;
        const std::int64_t rows = std::int64_t{band.row_end} - band.row;
        if (Textured && rows > 0 && band.end > band.first) {
            const auto down_left = corner_difference(bottom_left, top_left);
            band.row_step = {down_left[2], down_left[3]};
            divide_floor(band.row_step, rows);
            band.start = band.row_step;
            halve_floor(band.start);
            add_point(band.start, {top_left.u, top_left.v});
            const auto across = corner_difference(top_right, top_left);
            const std::int64_t width = band.end - band.first;
            band.step = {across[2] / width, across[3] / width};
        }
        return true;
    }
    return false;
}

// The polygon of `count` corners (joined in order, the last to the first), rows from the top
// corner's row down to where the two edge walkers meet, within the clip rectangle's rows.
// With move_taken_up, an edge a walker takes up above the current row (a walker that climbed
// and descends again) starts at the current row, as if its rows above had been walked. The
// drawer takes each row's span, draw.span(row, first column, end column[, source start,
// source step]), or a rectangle's rows at once, draw.band(row, row end, first, end[, start,
// per-row step, per-pixel step]).
template <bool Textured, class Drawer>
void scan_polygon(const quad_corner* c, int count, const rect<std::int32_t>& clip,
                  bool move_taken_up, const Drawer& draw) {
    if (count <= 0)
        return;
    if (rectangle_band band; as_rectangle<Textured>(c, count, band)) {
        const std::int32_t row = std::max(band.row, clip.y0);
        const std::int32_t row_end = std::min(band.row_end, clip.y1);
        if (row >= row_end || band.end <= band.first)
            return;
        if constexpr (Textured) {
            // Rows above the clip are walked by arithmetic; without the clip the rectangle's
            // top row is the first anyway.
            add_point(band.start, band.row_step, std::int64_t{row} - band.row);
            draw.band(row, row_end, band.first, band.end, band.start, band.row_step, band.step);
        } else {
            draw.band(row, row_end, band.first, band.end);
        }
        return;
    }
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
                    draw.span(row, first, first + width, left.uv,
                              divider.divide<false>(
                                  {right.uv.x - left.uv.x, right.uv.y - left.uv.y}, width));
                else
                    draw.span(row, first, first + width);
            }
            back.x += back.dx;
            forth.x += forth.dx;
            if constexpr (Textured) {
                add_point(back.uv, back.duv);
                add_point(forth.uv, forth.duv);
            }
        }
    }
}

// The rows from corner 0's row to corner 2's between a left edge from corner 0 to corner 2 and a
// right edge from corner 1 to corner 3 (top-left, top-right, bottom-left, bottom-right), within
// the clip rectangle's rows. x starts exactly at the corners; source positions half a row in.
template <class Drawer>
void scan_trapezoid(const quad_corner* c, const rect<std::int32_t>& clip, const Drawer& draw) {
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
            draw.span(
                row, first, first + count, left.uv,
                divider.divide<true>({right.uv.x - left.uv.x, right.uv.y - left.uv.y}, count));
        left.x += left.dx;
        right.x += right.dx;
        add_point(left.uv, left.duv);
        add_point(right.uv, right.duv);
    }
}

}  // namespace tarvine::glimmora::software_driver::detail
