/*
 * Works out, before any pixel is drawn, which source positions a draw may read and whether its
 * writes can overlap its reads. The corners give the bounds once per draw; each span or band then
 * splits its samples against them, one axis at a time. The ordering picks between the fast and the
 * exact row kernels.
 */
#include "tarvine/glimmora/software/spans.hpp"

namespace tarvine::glimmora::software_driver::detail {

namespace {

// The source pixels [lo, hi] that positions from `smallest` to `largest` (16.16) cover, within
// [0, size), as inclusive 16.16 limits.
void cover(std::int64_t smallest, std::int64_t largest, std::int32_t size, std::int64_t& lo,
           std::int64_t& hi) {
    // Pixel 32767 is the last whose limit, 0x7fffffff, still fits a signed 32-bit position.
    const std::int64_t last = std::min<std::int64_t>(size, 0x8000) - 1;
    const std::int64_t first_pixel = smallest >> 16;
    // The far edge is exclusive: a largest position of 4.0 ends at pixel 3, as does 3.5. The max
    // keeps one pixel when both positions coincide.
    const std::int64_t last_pixel = std::max(first_pixel, ((largest + 0xffff) >> 16) - 1);
    lo = std::clamp<std::int64_t>(first_pixel, 0, last) << 16;
    hi = (std::clamp<std::int64_t>(last_pixel, 0, last) << 16) + 0xffff;
}

}  // namespace

sample_bounds bounds_of(const quad_corner* corners, int count, std::int32_t width,
                        std::int32_t height) {
    // Reads corner 0 unconditionally, so count must be at least 1.
    std::int64_t u0 = corners[0].u, u1 = u0, v0 = corners[0].v, v1 = v0;
    for (int i = 1; i < count; ++i) {
        u0 = std::min<std::int64_t>(u0, corners[i].u);
        u1 = std::max<std::int64_t>(u1, corners[i].u);
        v0 = std::min<std::int64_t>(v0, corners[i].v);
        v1 = std::max<std::int64_t>(v1, corners[i].v);
    }
    sample_bounds b;
    cover(u0, u1, width, b.u_lo, b.u_hi);
    cover(v0, v1, height, b.v_lo, b.v_hi);
    return b;
}

axis_range in_bounds(std::int64_t f, std::int64_t d, std::int64_t n, std::int64_t lo,
                     std::int64_t hi) {
    auto ceil_div = [](std::int64_t a, std::int64_t b) { return -floor_div(-a, b); };
    if (d == 0) {
        if (f >= lo && f <= hi)
            return {0, n, lo, hi};
        // With a equal to n, every sample counts as before the range and is held at the nearer
        // limit.
        return {n, n, std::clamp(f, lo, hi), std::clamp(f, lo, hi)};
    }
    // Rising samples enter at lo and leave past hi; falling ones the other way round.
    const std::int64_t enter = d > 0 ? lo : hi, leave = d > 0 ? hi : lo;
    // For f = -0.5, d = 1, n = 6 and pixels 0 to 3, a is 1 and b is 5: samples 0 and 5 are held.
    const std::int64_t a = std::clamp<std::int64_t>(ceil_div(enter - f, d), 0, n);
    // Clamping from a keeps the range empty, not reversed, when no sample lies inside.
    const std::int64_t b = std::clamp<std::int64_t>(floor_div(leave - f, d) + 1, a, n);
    return {a, b, enter, leave};
}

ordering ordering_of(const span_target& t, const rect<std::int32_t>& clip, const span_source& s,
                     std::int32_t source_height, bool reads_light) {
    if (clip == unclipped || t.pitch < 0 || s.pitch < 0)
        return ordering::checked;
    const std::ptrdiff_t first = std::ptrdiff_t{clip.y0} * t.pitch + clip.x0;
    // Runs from the first clipped pixel to the last, gaps between rows included: pitch 10, columns
    // 3 to 7 and rows 2 to 5 (ends exclusive) give 2 * 10 + 4 = 24.
    const auto written = static_cast<std::size_t>(std::ptrdiff_t{clip.y1 - 1 - clip.y0} * t.pitch +
                                                  clip.x1 - clip.x0);
    const auto source = static_cast<std::size_t>(std::ptrdiff_t{s.pitch} * source_height);
    const bool shared =
        (s.unlit && overlaps(t.dest + first, written, s.unlit, source)) ||
        (s.lit && overlaps(t.dest + first, written, s.lit, source)) ||
        (reads_light && overlaps(t.dest + first, written, t.light + first, written));
    return shared ? ordering::checked : ordering::free;
}

}  // namespace tarvine::glimmora::software_driver::detail
