#include "tarvine/glimmora/pixel_scalers.hpp"

#include <algorithm>
#include <cstddef>
#include <stdexcept>

#include "tarvine/util/image/array_rows.hpp"

namespace tarvine {

using image_detail::row_start;
using image_detail::scaled_side;
using image_detail::with_x_step;

namespace {

// Column positions of a pixel and its clamped left and right neighbours, as index offsets in a
// row with the given stride.
template <typename Stride>
struct columns {
    columns(int x, int width, Stride xs)
        : left(std::max(x - 1, 0) * xs), centre(x * xs), right(std::min(x + 1, width - 1) * xs) {}
    std::ptrdiff_t left, centre, right;
};

// Calls body(above, row, below, stride, y) for every source row, with the rows above and below
// clamped into the plane.
template <typename Body>
void for_each_neighbourhood_row(const pixel_plane& plane, Body&& body) {
    const int height = plane.height();
    with_x_step(plane.x_step, [&](auto xs) {
        for (int y = 0; y < height; ++y)
            body(row_start(plane, std::max(y - 1, 0)), row_start(plane, y),
                 row_start(plane, std::min(y + 1, height - 1)), xs, y);
    });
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
    const int width = plane.width();
    pixel_plane out(scaled_side(width, 2), scaled_side(plane.height(), 2));
    if (out.elements.empty())
        return out;
    const std::size_t out_width = static_cast<std::size_t>(out.width());
    for_each_neighbourhood_row(plane, [&](const unsigned* above, const unsigned* row,
                                          const unsigned* below, auto xs, int y) {
        unsigned* top = &out.elements[2 * static_cast<std::size_t>(y) * out_width];
        unsigned* bottom = top + out_width;
        for (int x = 0; x < width; ++x, top += 2, bottom += 2) {
            const columns c(x, width, xs);
            const unsigned b = above[c.centre], d = row[c.left], e = row[c.centre],
                           f = row[c.right], h = below[c.centre];
            if (b == h || d == f) {
                top[0] = top[1] = bottom[0] = bottom[1] = e;
                continue;
            }
            top[0] = d == b ? d : e;
            top[1] = b == f ? f : e;
            bottom[0] = d == h ? d : e;
            bottom[1] = h == f ? f : e;
        }
    });
    return out;
}

pixel_plane scale3x(const pixel_plane& plane) {
    const int width = plane.width();
    pixel_plane out(scaled_side(width, 3), scaled_side(plane.height(), 3));
    if (out.elements.empty())
        return out;
    const std::size_t out_width = static_cast<std::size_t>(out.width());
    for_each_neighbourhood_row(plane, [&](const unsigned* above, const unsigned* row,
                                          const unsigned* below, auto xs, int y) {
        unsigned* r0 = &out.elements[3 * static_cast<std::size_t>(y) * out_width];
        unsigned* r1 = r0 + out_width;
        unsigned* r2 = r1 + out_width;
        for (int x = 0; x < width; ++x, r0 += 3, r1 += 3, r2 += 3) {
            const columns col(x, width, xs);
            const unsigned a = above[col.left], b = above[col.centre], c = above[col.right],
                           d = row[col.left], e = row[col.centre], f = row[col.right],
                           g = below[col.left], h = below[col.centre], i = below[col.right];
            if (b == h || d == f) {
                std::fill_n(r0, 3, e);
                std::fill_n(r1, 3, e);
                std::fill_n(r2, 3, e);
                continue;
            }
            r0[0] = d == b ? d : e;
            r0[1] = (d == b && e != c) || (b == f && e != a) ? b : e;
            r0[2] = b == f ? f : e;
            r1[0] = (d == b && e != g) || (d == h && e != a) ? d : e;
            r1[1] = e;
            r1[2] = (b == f && e != i) || (h == f && e != c) ? f : e;
            r2[0] = d == h ? d : e;
            r2[1] = (d == h && e != i) || (h == f && e != g) ? h : e;
            r2[2] = h == f ? f : e;
        }
    });
    return out;
}

pixel_plane scale_nearest(const pixel_plane& plane, int factor) {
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
