/*
 * Builds enlarged copies of a pixel plane in two ways. scale2x and scale3x pass a per-pixel rule
 * to scale_by_rule, which gathers the clamped neighbourhood, hands the rule pointers to the output
 * rows and moves them K pixels on after each source pixel. scale_nearest needs no neighbours, so
 * it widens each source row once and copies the result into the rows below it. Both paths read
 * source pixels with the step that with_x_step supplies.
 */
#include "tarvine/glimmora/pixel_scalers.hpp"

#include <algorithm>
#include <cstddef>
#include <stdexcept>

#include "tarvine/image/array_rows.hpp"

namespace tarvine {

using image_detail::row_start;
using image_detail::scaled_side;
using image_detail::with_x_step;

namespace {

// Pixel E and its eight neighbours, with coordinates clamped into the plane:
//     A B C
//     D E F
//     G H I
struct neighbourhood {
    unsigned a, b, c, d, e, f, g, h, i;
};

// Enlarges by K with a rule that turns each source pixel's neighbourhood into its K x K block:
// rule(n, rows) writes rows[r][0..K-1] for r from 0 to K-1.
template <int K, typename Rule>
pixel_plane scale_by_rule(const pixel_plane& plane, Rule rule) {
    const int width = plane.width(), height = plane.height();
    pixel_plane out(scaled_side(width, K), scaled_side(height, K));
    // An empty plane stops here, as the clamps below need at least one row and column: with height
    // 0, height - 1 would be -1.
    if (out.elements.empty())
        return out;
    const std::size_t out_width = static_cast<std::size_t>(out.width());
    with_x_step(plane.x_step, [&](auto xs) {
        for (int y = 0; y < height; ++y) {
            const unsigned* above = row_start(plane, std::max(y - 1, 0));
            const unsigned* row = row_start(plane, y);
            const unsigned* below = row_start(plane, std::min(y + 1, height - 1));
            unsigned* rows[K];
            // Source row y fills output rows K * y to K * y + K - 1; with K = 3, row 2 fills 6, 7
            // and 8.
            rows[0] = &out.elements[K * static_cast<std::size_t>(y) * out_width];
            for (int r = 1; r < K; ++r)
                rows[r] = rows[r - 1] + out_width;
            for (int x = 0; x < width; ++x) {
                // Element offsets of the left, centre and right columns; at x = 0 the left one
                // equals the centre, at the last x the right one does.
                const std::ptrdiff_t l = std::max(x - 1, 0) * xs, c = x * xs,
                                     r = std::min(x + 1, width - 1) * xs;
                rule(neighbourhood{above[l], above[c], above[r], row[l], row[c], row[r], below[l],
                                   below[c], below[r]},
                     rows);
                for (auto& out_row : rows)
                    out_row += K;
            }
        }
    });
    return out;
}

// One source row repeated `K` times across, written to `out`.
template <int K, typename Stride>
void repeat_row(const unsigned* row, int width, Stride xs, unsigned* out) {
    for (int x = 0; x < width; ++x, out += K) {
        const unsigned pixel = row[x * xs];
        for (int i = 0; i < K; ++i)
            out[i] = pixel;
    }
}

template <typename Stride>
void repeat_row(const unsigned* row, int width, Stride xs, int factor, unsigned* out) {
    switch (factor) {
        case 2:
            return repeat_row<2>(row, width, xs, out);
        case 3:
            return repeat_row<3>(row, width, xs, out);
        case 4:
            return repeat_row<4>(row, width, xs, out);
        default:
            for (int x = 0; x < width; ++x, out += factor)
                std::fill_n(out, factor, row[x * xs]);
    }
}

}  // namespace

pixel_plane scale2x(const pixel_plane& plane) {
    return scale_by_rule<2>(plane, [](const neighbourhood& n, unsigned* const* rows) {
        const auto [a, b, c, d, e, f, g, h, i] = n;
        unsigned *top = rows[0], *bottom = rows[1];
        // With equal neighbours on opposite sides no single corner stands out, so the whole block
        // stays e.
        if (b == h || d == f) {
            top[0] = top[1] = bottom[0] = bottom[1] = e;
            return;
        }
        // A corner takes the colour of its two adjacent sides when they match: with b = d = 7 and
        // e = f = h = 1, top[0] becomes 7 and the other three stay 1.
        top[0] = d == b ? d : e;
        top[1] = b == f ? f : e;
        bottom[0] = d == h ? d : e;
        bottom[1] = h == f ? f : e;
    });
}

pixel_plane scale3x(const pixel_plane& plane) {
    return scale_by_rule<3>(plane, [](const neighbourhood& n, unsigned* const* rows) {
        const auto [a, b, c, d, e, f, g, h, i] = n;
        unsigned *r0 = rows[0], *r1 = rows[1], *r2 = rows[2];
        if (b == h || d == f) {
            for (int r = 0; r < 3; ++r)
                std::fill_n(rows[r], 3, e);
            return;
        }
        r0[0] = d == b ? d : e;
        // A middle pixel on an edge also needs the corner beyond it to differ from e: with b = d =
        // 7, e = f = h = 1 and c = 2 this becomes 7, but with c = 1 it stays 1.
        r0[1] = (d == b && e != c) || (b == f && e != a) ? b : e;
        r0[2] = b == f ? f : e;
        r1[0] = (d == b && e != g) || (d == h && e != a) ? d : e;
        r1[1] = e;
        r1[2] = (b == f && e != i) || (h == f && e != c) ? f : e;
        r2[0] = d == h ? d : e;
        r2[1] = (d == h && e != i) || (h == f && e != g) ? h : e;
        r2[2] = h == f ? f : e;
    });
}

pixel_plane scale_nearest(const pixel_plane& plane, int factor) {
    // Checked before the empty test, so a negative factor throws for an empty plane too.
    if (factor < 0)
        throw std::invalid_argument("scale_nearest: negative factor");
    const int width = plane.width(), height = plane.height();
    if (width == 0 || height == 0) {
        pixel_plane empty;
        empty.x0 = plane.x0;
        empty.y0 = plane.y0;
        empty.x1 = plane.x1;
        empty.y1 = plane.y1;
        empty.offset = plane.offset;
        empty.x_step = plane.x_step;
        empty.y_step = plane.y_step;
        return empty;
    }
    // Reached only by planes with elements; an empty plane has already returned with its bounds,
    // even for factor 0.
    if (factor == 0)
        return {};
    if (factor == 1)
        return plane;
    pixel_plane out(scaled_side(width, factor), scaled_side(height, factor));
    const std::size_t out_width = static_cast<std::size_t>(out.width());
    with_x_step(plane.x_step, [&](auto xs) {
        unsigned* first = out.elements.data();
        for (int y = 0; y < height; ++y) {
            // One enlarged row, then its copies below it.
            repeat_row(row_start(plane, y), width, xs, factor, first);
            for (int i = 1; i < factor; ++i)
                std::copy_n(first, out_width, first + i * out_width);
            first += factor * out_width;
        }
    });
    return out;
}

}  // namespace tarvine
