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
#include <cstring>
#include <type_traits>

#include "tarvine/glimmora/primitives.hpp"
#include "tarvine/glimmora/software/draw_sources.hpp"
#include "tarvine/glimmora/software/fixed_point.hpp"
#include "tarvine/glimmora/software/kinds.hpp"
#include "tarvine/glimmora/software/pixel_source.hpp"
#include "tarvine/glimmora/software/row_ops.hpp"
#include "tarvine/glimmora/software/row_tint.hpp"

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

// How the row kernels may group pixels: freely when nothing the draw writes overlaps what it
// reads (decided once per draw), else after a test of each row.
enum class ordering : std::uint8_t { free, checked };

struct span_source {
    const std::uint32_t* unlit;
    const std::uint32_t* lit;
    std::int32_t pitch;
    sample_bounds bounds;
    ordering order = ordering::checked;
    // Applied to every sample read from that source; null for none. A tinted source is never
    // written by the draw that reads it (prepare_bitmap_sources).
    const row_tint* unlit_tint = nullptr;
    const row_tint* lit_tint = nullptr;
};

template <class R>
bool tinted(const span_source& s) {
    return (reads_unlit<R> && s.unlit_tint != nullptr) || (reads_lit<R> && s.lit_tint != nullptr);
}

// The ordering of a draw that writes the clip rectangle's pixels of t.dest, reads the sources'
// pitch x height pixels and, with reads_light, the light plane's pixels under the rectangle.
ordering ordering_of(const span_target& t, const rect<std::int32_t>& clip, const span_source& s,
                     std::int32_t source_height, bool reads_light);

// The samples of a row, each source's under its tint, gathered into buffers a chunk at a time
// and then drawn from there: the draw writes none of the source pixels, so reading them ahead of
// the writes reads what the copy would hold.
template <class R>
void sample_tinted(std::uint32_t* dst, const std::uint32_t* light, const span_source& s,
                   fixed_pair start, fixed_pair step, std::uint32_t count) {
    std::uint32_t x = static_cast<std::uint32_t>(start.x) + static_cast<std::uint32_t>(step.x >> 1);
    std::uint32_t y = static_cast<std::uint32_t>(start.y) + static_cast<std::uint32_t>(step.y >> 1);
    const auto by_x = static_cast<std::uint32_t>(step.x), by_y = static_cast<std::uint32_t>(step.y);
    auto fetch = [&](std::uint32_t* buffer, const std::uint32_t* source, const row_tint* tint,
                     std::uint32_t n) {
        if (step.y == 0) {
            const std::uint32_t* row =
                source + std::ptrdiff_t{s.pitch} * (static_cast<std::int32_t>(y) >> 16);
            if (step.x == 0x10000 && tint != nullptr) {
                tint_pixels(buffer, row + column_of(x), n, *tint);
                return;
            }
            gather(buffer, row, x, step.x, n);
        } else {
            std::uint32_t xi = x, yi = y;
            for (std::uint32_t i = 0; i < n; ++i, xi += by_x, yi += by_y)
                buffer[i] = source[column_of(xi) +
                                   std::ptrdiff_t{s.pitch} * (static_cast<std::int32_t>(yi) >> 16)];
        }
        if (tint != nullptr)
            tint_pixels(buffer, buffer, n, *tint);
    };
    std::uint32_t u_buffer[gather_chunk];
    std::uint32_t s_buffer[gather_chunk];
    while (count > 0) {
        const std::uint32_t n = std::min(count, gather_chunk);
        if constexpr (reads_unlit<R>)
            fetch(u_buffer, s.unlit, s.unlit_tint, n);
        if constexpr (reads_lit<R>)
            fetch(s_buffer, s.lit, s.lit_tint, n);
        if (s.order == ordering::free)
            run_fast<R>(dst, light, u_buffer, s_buffer, n);
        else
            run_exact<R>(dst, light, u_buffer, s_buffer, n);
        x += n * by_x;
        y += n * by_y;
        dst += n;
        if constexpr (reads_light<R>)
            light += n;
        count -= n;
    }
}

template <class R, bool Tinted>
void sample_span(std::uint32_t* dst, const std::uint32_t* light, const span_source& s,
                 fixed_pair start, fixed_pair step, std::uint32_t count) {
    if constexpr (Tinted)
        sample_tinted<R>(dst, light, s, start, step, count);
    else if (s.order == ordering::free)
        sample_row_fast<R>(dst, light, s.unlit, s.lit, s.pitch, start, step, count);
    else
        sample_row<R>(dst, light, s.unlit, s.lit, s.pitch, start, step, count);
}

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

template <class R, bool Tinted>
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
        sample_span<R, Tinted>(dst + p, reads_light<R> ? light + p : nullptr, s,
                               {kernel_start(at_u, by.x), kernel_start(at_v, by.y)}, by,
                               static_cast<std::uint32_t>(q - p));
        p = q;
    }
}

// Columns [first, end) of `row`, whose first column has the source position `start` (before
// the kernel's half step) and whose pixels step by `step`.
template <class R, bool Tinted>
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
        sample_pieces<R, Tinted>(dst, light, s, f, step, n);
        return;
    }
    const fixed_pair by =
        n > 1 ? fixed_pair{static_cast<std::int32_t>(step.x), static_cast<std::int32_t>(step.y)}
              : fixed_pair{};
    sample_span<R, Tinted>(dst, light, s, {kernel_start(f.x, by.x), kernel_start(f.y, by.y)}, by,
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

// Rows [row, row_end) that share their columns [first, end) and the source step of their pixels,
// each row's start moving by row_step: what bitmap_span draws row by row, with the cut and the
// bounds of the columns worked out once where each row samples one source row.
template <class R, bool Tinted>
void bitmap_band(const span_target& t, const span_source& s, std::int32_t row, std::int32_t row_end,
                 std::int64_t first, std::int64_t end, wide_pair start, wide_pair row_step,
                 wide_pair step) {
    if (step.y != 0 || row_step.x != 0) {
        for (; row < row_end; ++row, add_point(start, row_step))
            bitmap_span<R, Tinted>(t, s, row, first, end, start, step);
        return;
    }
    if (first < t.clip_x0) {
        start.x += step.x * (t.clip_x0 - first);
        first = t.clip_x0;
    }
    end = std::min<std::int64_t>(end, t.clip_x1);
    if (end <= first || row >= row_end)
        return;
    const std::int64_t n = end - first;
    const std::int64_t f = start.x + (step.x >> 1);
    const axis_range u = in_bounds(f, step.x, n, s.bounds.u_lo, s.bounds.u_hi);
    struct piece {
        std::int64_t p, q;
        std::int32_t start, step;
    } pieces[3];
    int count = 0;
    if (u.a > 0)
        pieces[count++] = {0, u.a, kernel_start(u.before, 0), 0};
    if (u.b > u.a) {
        const auto by = static_cast<std::int32_t>(u.b - u.a > 1 ? step.x : 0);
        pieces[count++] = {u.a, u.b, kernel_start(f + u.a * step.x, by), by};
    }
    if (u.b < n)
        pieces[count++] = {u.b, n, kernel_start(u.after, 0), 0};
    const std::ptrdiff_t at = std::ptrdiff_t{row} * t.pitch + first;
    std::uint32_t* dst = t.dest + at;
    const std::uint32_t* light = reads_light<R> ? t.light + at : nullptr;
    // One piece reading consecutive pixels is the common case: a rectangle drawn one to one.
    const bool consecutive =
        count == 1 && pieces[0].step == 0x10000 && s.order == ordering::free && !Tinted;
    const std::int32_t column =
        consecutive ? column_of(static_cast<std::uint32_t>(pieces[0].start) + 0x8000) : 0;
    // A copy of the source row the row above copied repeats that row: a bitmap enlarged to a
    // whole multiple repeats each source row that many times.
    constexpr bool repeats = std::is_same_v<R, rules::copy> && !Tinted;
    const bool may_repeat = repeats && s.order == ordering::free;
    std::int32_t above = -1;
    for (std::int64_t v = start.y; row < row_end; ++row, v += row_step.y, dst += t.pitch) {
        const auto held = static_cast<std::int32_t>(std::clamp(v, s.bounds.v_lo, s.bounds.v_hi));
        if (may_repeat && (held >> 16) == above) {
            std::memcpy(dst, dst - t.pitch, static_cast<std::size_t>(n) * sizeof(std::uint32_t));
            continue;
        }
        if constexpr (repeats)
            above = held >> 16;
        if (consecutive) {
            const std::ptrdiff_t from = std::ptrdiff_t{s.pitch} * (held >> 16) + column;
            run_fast<R>(dst, light, reads_unlit<R> ? s.unlit + from : nullptr,
                        reads_lit<R> ? s.lit + from : nullptr, static_cast<std::uint32_t>(n));
        } else {
            for (int i = 0; i < count; ++i)
                sample_span<R, Tinted>(dst + pieces[i].p, light ? light + pieces[i].p : nullptr, s,
                                       {pieces[i].start, held}, {pieces[i].step, 0},
                                       static_cast<std::uint32_t>(pieces[i].q - pieces[i].p));
        }
        if constexpr (reads_light<R>)
            light += t.pitch;
    }
}

template <class R>
void color_band(const span_target& t, std::uint32_t color0, std::uint32_t color1, std::int32_t row,
                std::int32_t row_end, std::int64_t first, std::int64_t end) {
    first = std::max<std::int64_t>(first, t.clip_x0);
    end = std::min<std::int64_t>(end, t.clip_x1);
    if (end <= first)
        return;
    for (std::ptrdiff_t at = std::ptrdiff_t{row} * t.pitch + first; row < row_end;
         ++row, at += t.pitch)
        color_run<R>(t.dest + at, reads_light<R> ? t.light + at : nullptr, color0, color1,
                     static_cast<std::uint32_t>(end - first));
}

// What the walks hand their spans and bands to.
template <class R, bool Tinted>
struct bitmap_drawer {
    const span_target& target;
    const span_source& source;
    void span(std::int32_t row, std::int64_t first, std::int64_t end, wide_pair start,
              wide_pair step) const {
        bitmap_span<R, Tinted>(target, source, row, first, end, start, step);
    }
    void band(std::int32_t row, std::int32_t row_end, std::int64_t first, std::int64_t end,
              wide_pair start, wide_pair row_step, wide_pair step) const {
        bitmap_band<R, Tinted>(target, source, row, row_end, first, end, start, row_step, step);
    }
};

template <class R>
struct color_drawer {
    const span_target& target;
    std::uint32_t color0, color1;
    void span(std::int32_t row, std::int64_t first, std::int64_t end) const {
        color_span<R>(target, color0, color1, row, first, end);
    }
    void band(std::int32_t row, std::int32_t row_end, std::int64_t first, std::int64_t end) const {
        color_band<R>(target, color0, color1, row, row_end, first, end);
    }
};

// The selection layer of a bitmap draw: the kind is chosen once, as select_bitmap_kind chooses
// it, and walk(drawer) runs with that kind's drawer over the clip rectangle. Nothing when there
// are no corners, the clip rectangle or the source is empty, or the mode draws nothing.
template <class Walk>
void with_bitmap_drawer(std::uint32_t* color, std::uint32_t* light, std::int32_t pitch,
                        const pixel_source& source, std::int32_t mode, std::uint8_t alpha,
                        const bitmap_sources& sources, const quad_corner* corners, int count,
                        const rect<std::int32_t>& clip, const Walk& walk) {
    if (count <= 0 || clip.x0 >= clip.x1 || clip.y0 >= clip.y1 || source.width() <= 0 ||
        source.height() <= 0)
        return;
    const sample_bounds bounds = bounds_of(corners, count, source.width(), source.height());
    const rect<std::int32_t> read{static_cast<std::int32_t>(bounds.u_lo >> 16),
                                  static_cast<std::int32_t>(bounds.v_lo >> 16),
                                  static_cast<std::int32_t>((bounds.u_hi >> 16) + 1),
                                  static_cast<std::int32_t>((bounds.v_hi >> 16) + 1)};
    const std::optional<kind> k = select_bitmap_kind(mode, alpha, source, sources.relation, &read);
    if (!k)
        return;
    const span_target target{writes_light(*k) ? light : color, light, pitch, clip.x0, clip.x1};
    span_source from{sources.unlit, sources.lit, sources.pitch, bounds};
    if (sources.unlit_tint)
        from.unlit_tint = &*sources.unlit_tint;
    if (sources.lit_tint)
        from.lit_tint = &*sources.lit_tint;
    with_rule(*k, [&]<class R>() {
        from.order = ordering_of(target, clip, from, source.height(), reads_light<R>);
        // Tinted walks are instances of their own, so that the others stay as they were.
        if (tinted<R>(from))
            walk(bitmap_drawer<R, true>{target, from});
        else
            walk(bitmap_drawer<R, false>{target, from});
    });
}

}  // namespace tarvine::glimmora::software_driver::detail
