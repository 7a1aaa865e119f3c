#pragma once

// One span of a drawing walk: the columns [first, end) of one target row, cut to the clip
// rectangle's columns and handed to the row kernel. Internal to the software pixel routines.
//
// The walks step their source positions with divisions that drift by up to 1/65536 of a pixel
// per row or column, so the samples of a span may stray just outside the source (row -1 of a
// one-row source stretched upside down over 480 rows). Samples are linear along a span, so its
// first and last decide: when one of them lies outside the bounds, the span is drawn in pieces
// whose outside samples are held at the nearest bound. Each sample thus reads the bounded
// position; nothing per pixel is tested.

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "tarvine/glimmora/primitives.hpp"
#include "tarvine/glimmora/sw_driver/fixed_point.hpp"
#include "tarvine/glimmora/sw_driver/row_ops.hpp"

namespace tarvine::glimmora::software_driver::detail {

// Inclusive limits of the sample positions (16.16) that a draw may read.
struct sample_bounds {
    std::int64_t u_lo, u_hi, v_lo, v_hi;
};

// The pixels of a width x height source (both above 0) that the corners' source positions
// span: the columns from the floor of the smallest u to the last one the largest u reaches,
// within the source. Samples that drift off the drawn part do not reach the neighbouring
// pixels of a sprite sheet either. Widths beyond 32767 pixels are cut to what 16.16 addresses.
sample_bounds bounds_of(const quad_corner* corners, int count, std::int32_t width,
                        std::int32_t height);

// A whole plane of 32-bit coordinates, for the walks that do not clip.
inline constexpr rect<std::int32_t> unclipped{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX};

struct span_target {
    std::uint32_t* dest;         // pixel (0, 0) of the plane written
    const std::uint32_t* light;  // pixel (0, 0) of the light plane
    std::int32_t pitch;
    std::int32_t clip_x0, clip_x1;
};

struct span_source {
    const std::uint32_t* unlit;
    const std::uint32_t* lit;
    std::int32_t pitch;
    sample_bounds bounds;
};

// One axis of a span's samples: f + i * d for i in [0, n); samples with i in [a, b) lie within
// [lo, hi], those before a are held at `before`, those from b on at `after`.
struct axis_range {
    std::int64_t a, b, before, after;
};

axis_range in_bounds(std::int64_t f, std::int64_t d, std::int64_t n, std::int64_t lo,
                     std::int64_t hi);

// The kernel's start for a run whose first sample is `first` with step `step`: the kernel adds
// half a step (toward minus infinity) before its first sample, in 32-bit two's complement.
inline std::int32_t kernel_start(std::int64_t first, std::int32_t step) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(first - (step >> 1)));
}

template <class R>
void sample_pieces(std::uint32_t* dst, const std::uint32_t* light, const span_source& s,
                   wide_pair first, wide_pair step, std::int64_t n) {
    const axis_range u = in_bounds(first.x, step.x, n, s.bounds.u_lo, s.bounds.u_hi);
    const axis_range v = in_bounds(first.y, step.y, n, s.bounds.v_lo, s.bounds.v_hi);
    std::int64_t cuts[] = {u.a, u.b, v.a, v.b, n};
    std::sort(std::begin(cuts), std::end(cuts));
    std::int64_t p = 0;
    for (const std::int64_t q : cuts) {
        if (q <= p)
            continue;
        // Where an axis is held, its step is 0; a single pixel needs no step either.
        auto piece = [&](const axis_range& r, std::int64_t f, std::int64_t d, std::int64_t& at,
                         std::int32_t& by) {
            by = 0;
            if (p < r.a)
                at = r.before;
            else if (p >= r.b)
                at = r.after;
            else {
                at = f + p * d;
                if (q - p > 1)
                    by = static_cast<std::int32_t>(d);
            }
        };
        std::int64_t at_u, at_v;
        fixed_pair by;
        piece(u, first.x, step.x, at_u, by.x);
        piece(v, first.y, step.y, at_v, by.y);
        sample_row<R>(dst + p, reads_light<R> ? light + p : nullptr, s.unlit, s.lit, s.pitch,
                      {kernel_start(at_u, by.x), kernel_start(at_v, by.y)}, by,
                      static_cast<std::uint32_t>(q - p));
        p = q;
    }
}

// Columns [first, end) of `row`, whose first column has the source position `start` (before
// the kernel's half step) and whose pixels step by `step`.
template <class R>
void bitmap_span(const span_target& t, const span_source& s, std::int32_t row, std::int64_t first,
                 std::int64_t end, wide_pair start, wide_pair step) {
    if (first < t.clip_x0) {
        add_point(start, step, t.clip_x0 - first);
        first = t.clip_x0;
    }
    end = std::min<std::int64_t>(end, t.clip_x1);
    if (end <= first)
        return;
    const std::int64_t n = end - first;
    const std::ptrdiff_t at = std::ptrdiff_t{row} * t.pitch + first;
    std::uint32_t* dst = t.dest + at;
    const std::uint32_t* light = reads_light<R> ? t.light + at : nullptr;
    wide_pair f = start;
    add_point(f, {step.x >> 1, step.y >> 1});
    const wide_pair l{f.x + (n - 1) * step.x, f.y + (n - 1) * step.y};
    const sample_bounds& b = s.bounds;
    if (std::min(f.x, l.x) < b.u_lo || std::max(f.x, l.x) > b.u_hi || std::min(f.y, l.y) < b.v_lo ||
        std::max(f.y, l.y) > b.v_hi) {
        sample_pieces<R>(dst, light, s, f, step, n);
        return;
    }
    const fixed_pair by =
        n > 1 ? fixed_pair{static_cast<std::int32_t>(step.x), static_cast<std::int32_t>(step.y)}
              : fixed_pair{};
    sample_row<R>(dst, light, s.unlit, s.lit, s.pitch,
                  {kernel_start(f.x, by.x), kernel_start(f.y, by.y)}, by,
                  static_cast<std::uint32_t>(n));
}

template <class R>
void color_span(const span_target& t, std::uint32_t color0, std::uint32_t color1, std::int32_t row,
                std::int64_t first, std::int64_t end) {
    first = std::max<std::int64_t>(first, t.clip_x0);
    end = std::min<std::int64_t>(end, t.clip_x1);
    if (end <= first)
        return;
    const std::ptrdiff_t at = std::ptrdiff_t{row} * t.pitch + first;
    color_run<R>(t.dest + at, reads_light<R> ? t.light + at : nullptr, color0, color1,
                 static_cast<std::uint32_t>(end - first));
}

}  // namespace tarvine::glimmora::software_driver::detail
