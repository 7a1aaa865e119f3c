#pragma once

// The row loops behind every kernel, one template per pixel rule (pixel_rules.hpp). Internal to
// the software pixel routines; the named kernels (row_kernels.hpp, unscaled.hpp) and the
// drawing walks instantiate them.
//
// Every loop takes the same arguments whatever the rule's shape: the destination row, the
// light row at the same position, the unlit and the lit source (or colour). A one-source rule
// reads the unlit one, a lit rule the lit one, a mix rule both; the others may be null.
//
// The exact loops handle one pixel after the other in ascending order. The fast loops handle
// four pixels at a time with SSE2 where a rule has a vector form, or gather sampled pixels into
// a small buffer first; both give the exact loops' results whenever the row they write
// overlaps none of the memory they read, which the checked entry points below test per row.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "tarvine/glimmora/software/pixel_rules.hpp"

namespace tarvine::glimmora::software_driver {

// A position or a step in source pixels, 16.16 fixed point.
struct fixed_pair {
    std::int32_t x = 0;
    std::int32_t y = 0;
};

namespace detail {

template <class R>
constexpr std::uint32_t apply(std::uint32_t d, std::uint32_t l, std::uint32_t u, std::uint32_t s) {
    if constexpr (R::form == shape::one)
        return R::apply(d, u);
    else if constexpr (R::form == shape::mix)
        return R::apply(d, l, u, s);
    else
        return R::apply(d, l, s);
}

template <class R>
constexpr bool reads_unlit = R::form != shape::lit;
template <class R>
constexpr bool reads_lit = R::form != shape::one;
template <class R>
constexpr bool reads_light = R::form != shape::one;

// Pointers into different arrays are compared as addresses.
inline bool overlaps(const std::uint32_t* a, std::size_t a_count, const std::uint32_t* b,
                     std::size_t b_count) {
    const auto a0 = reinterpret_cast<std::uintptr_t>(a);
    const auto b0 = reinterpret_cast<std::uintptr_t>(b);
    return a0 < b0 + b_count * sizeof(std::uint32_t) && b0 < a0 + a_count * sizeof(std::uint32_t);
}

// ---- Vector forms (SSE2) -------------------------------------------------------------------

#if defined(__SSE2__)

template <class R>
struct vector_rule;

inline __m128i load4(const std::uint32_t* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}
inline void store4(std::uint32_t* p, __m128i v) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
}
inline __m128i splat(std::uint32_t v) {
    return _mm_set1_epi32(static_cast<int>(v));
}

// keep ? d : s, lane by lane.
inline __m128i select(__m128i keep, __m128i d, __m128i s) {
    return _mm_or_si128(_mm_and_si128(keep, d), _mm_andnot_si128(keep, s));
}

// x / 255 for every unsigned 16-bit lane, remainder dropped.
inline __m128i div255_epu16(__m128i x) {
    return _mm_srli_epi16(_mm_mulhi_epu16(x, _mm_set1_epi16(static_cast<short>(0x8081))), 7);
}

// Each pixel's top byte in all four 16-bit lanes of that pixel (two pixels per register).
inline __m128i spread_top(__m128i wide) {
    return _mm_shufflehi_epi16(_mm_shufflelo_epi16(wide, 0xff), 0xff);
}

template <>
struct vector_rule<rules::copy> {
    static __m128i apply(__m128i, __m128i s) { return s; }
};

template <>
struct vector_rule<rules::copy_keyed> {
    static __m128i apply(__m128i d, __m128i s) {
        return select(_mm_cmpeq_epi32(s, splat(transparent_pixel)), d, s);
    }
};

template <>
struct vector_rule<rules::over> {
    // Half of the pixels (two) widened to 16-bit lanes.
    static __m128i half(__m128i d, __m128i s, __m128i color) {
        const __m128i through = _mm_mullo_epi16(d, spread_top(s));  // d * t, at most 65025
        return _mm_add_epi16(div255_epu16(through), color);
    }
    static __m128i apply(__m128i d, __m128i s) {
        const __m128i top = splat(transparent_pixel);
        const __m128i t = _mm_and_si128(s, top);
        // Runs of opaque or invisible pixels are common inside and around sprites.
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(t, _mm_setzero_si128())) == 0xffff)
            return s;
        const __m128i invisible = _mm_cmpeq_epi32(t, top);
        if (_mm_movemask_epi8(invisible) == 0xffff)
            return d;
        const __m128i zero = _mm_setzero_si128();
        const __m128i color = _mm_andnot_si128(top, s);
        const __m128i lo = half(_mm_unpacklo_epi8(d, zero), _mm_unpacklo_epi8(s, zero),
                                _mm_unpacklo_epi8(color, zero));
        const __m128i hi = half(_mm_unpackhi_epi8(d, zero), _mm_unpackhi_epi8(s, zero),
                                _mm_unpackhi_epi8(color, zero));
        return select(invisible, d, _mm_packus_epi16(lo, hi));
    }
};

template <>
struct vector_rule<rules::add> {
    static __m128i apply(__m128i d, __m128i s) {
        return _mm_and_si128(_mm_adds_epu8(d, s), splat(color_bits));
    }
};

template <>
struct vector_rule<rules::subtract> {
    static __m128i apply(__m128i d, __m128i s) {
        return _mm_and_si128(_mm_subs_epu8(d, s), splat(color_bits));
    }
};

template <>
struct vector_rule<rules::light_max> {
    static __m128i apply(__m128i d, __m128i s) {
        return _mm_and_si128(_mm_max_epu8(d, s), splat(color_bits));
    }
};

template <>
struct vector_rule<rules::light_store> {
    static __m128i apply(__m128i, __m128i s) { return _mm_and_si128(s, splat(color_bits)); }
};

template <>
struct vector_rule<rules::light_store_keyed> {
    static __m128i apply(__m128i d, __m128i s) {
        return select(_mm_cmpeq_epi32(s, splat(transparent_pixel)), d,
                      _mm_and_si128(s, splat(color_bits)));
    }
};

template <class R>
concept has_vector_rule = requires(__m128i v) {
    vector_rule<R>::apply(v, v);
};

#else

template <class R>
concept has_vector_rule = false;

#endif

// Rules whose result does not depend on the destination: a colour run is a fill.
template <class R>
constexpr bool ignores_destination =
    std::is_same_v<R, rules::copy> || std::is_same_v<R, rules::light_store>;

template <class R>
constexpr bool has_fast_run = has_vector_rule<R>;

// ---- Contiguous runs -----------------------------------------------------------------------

template <class R>
void run_exact(std::uint32_t* dst, const std::uint32_t* light, const std::uint32_t* unlit,
               const std::uint32_t* lit, std::uint32_t count) {
    for (std::uint32_t i = 0; i < count; ++i)
        dst[i] = apply<R>(dst[i], reads_light<R> ? light[i] : 0, reads_unlit<R> ? unlit[i] : 0,
                          reads_lit<R> ? lit[i] : 0);
}

// Source pixel i onto destination pixel i; the destination overlaps no source.
template <class R>
void run_fast(std::uint32_t* dst, const std::uint32_t* light, const std::uint32_t* unlit,
              const std::uint32_t* lit, std::uint32_t count) {
    if constexpr (std::is_same_v<R, rules::copy>) {
        std::memcpy(dst, unlit, std::size_t{count} * sizeof(std::uint32_t));
        return;
    }
#if defined(__SSE2__)
    if constexpr (has_vector_rule<R> && R::form == shape::one) {
        for (; count >= 8; count -= 8, dst += 8, unlit += 8) {
            const __m128i a = vector_rule<R>::apply(load4(dst), load4(unlit));
            const __m128i b = vector_rule<R>::apply(load4(dst + 4), load4(unlit + 4));
            store4(dst, a);
            store4(dst + 4, b);
        }
        if (count >= 4) {
            store4(dst, vector_rule<R>::apply(load4(dst), load4(unlit)));
            count -= 4;
            dst += 4;
            unlit += 4;
        }
    }
#endif
    run_exact<R>(dst, light, unlit, lit, count);
}

// The same colours onto every pixel of the run.
template <class R>
void color_run_exact(std::uint32_t* dst, const std::uint32_t* light, std::uint32_t color0,
                     std::uint32_t color1, std::uint32_t count) {
    for (std::uint32_t i = 0; i < count; ++i)
        dst[i] = apply<R>(dst[i], reads_light<R> ? light[i] : 0, color0, color1);
}

template <class R>
void color_run_fast(std::uint32_t* dst, const std::uint32_t* light, std::uint32_t color0,
                    std::uint32_t color1, std::uint32_t count) {
#if defined(__SSE2__)
    if constexpr (has_vector_rule<R> && R::form == shape::one) {
        const __m128i s = splat(color0);
        if constexpr (ignores_destination<R>) {
            // Whole frames are filled this way (the first draw of most): four stores a turn.
            const __m128i v = vector_rule<R>::apply(s, s);
            for (; count >= 16; count -= 16, dst += 16) {
                store4(dst, v);
                store4(dst + 4, v);
                store4(dst + 8, v);
                store4(dst + 12, v);
            }
            for (; count >= 8; count -= 8, dst += 8) {
                store4(dst, v);
                store4(dst + 4, v);
            }
            for (; count >= 4; count -= 4, dst += 4)
                store4(dst, v);
        } else {
            for (; count >= 4; count -= 4, dst += 4)
                store4(dst, vector_rule<R>::apply(load4(dst), s));
        }
    }
#endif
    color_run_exact<R>(dst, light, color0, color1, count);
}

// Checked: the fast run unless the light row read overlaps the row written.
template <class R>
void color_run(std::uint32_t* dst, const std::uint32_t* light, std::uint32_t color0,
               std::uint32_t color1, std::uint32_t count) {
    if (reads_light<R> && overlaps(dst, count, light, count))
        color_run_exact<R>(dst, light, color0, color1, count);
    else
        color_run_fast<R>(dst, light, color0, color1, count);
}

// ---- Sampled rows --------------------------------------------------------------------------
//
// Pixel i samples the source at start + step / 2 + i * step (the half step rounded toward
// minus infinity), element (x >> 16) + pitch * (y >> 16). The positions are added step by step
// in 32-bit two's complement; callers keep every sample inside the source.

template <class R>
void sample_row_exact(std::uint32_t* dst, const std::uint32_t* light, const std::uint32_t* unlit,
                      const std::uint32_t* lit, std::int32_t pitch, fixed_pair start,
                      fixed_pair step, std::uint32_t count) {
    std::uint32_t x = static_cast<std::uint32_t>(start.x) + static_cast<std::uint32_t>(step.x >> 1);
    std::uint32_t y = static_cast<std::uint32_t>(start.y) + static_cast<std::uint32_t>(step.y >> 1);
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::ptrdiff_t index = std::ptrdiff_t{static_cast<std::int32_t>(x) >> 16} +
                                     std::ptrdiff_t{pitch} * (static_cast<std::int32_t>(y) >> 16);
        dst[i] = apply<R>(dst[i], reads_light<R> ? light[i] : 0, reads_unlit<R> ? unlit[index] : 0,
                          reads_lit<R> ? lit[index] : 0);
        x += static_cast<std::uint32_t>(step.x);
        y += static_cast<std::uint32_t>(step.y);
    }
}

inline std::int32_t column_of(std::uint32_t x) {
    return static_cast<std::int32_t>(x) >> 16;
}

// The samples at columns x >> 16 of one source row, x stepping by `step` from `x`, into buffer.
// Steps of one pixel backward and of half a pixel either way (a pixel scale of 2) move whole
// vectors.
inline void gather(std::uint32_t* buffer, const std::uint32_t* row, std::uint32_t x,
                   std::int32_t step, std::uint32_t count) {
    const auto by = static_cast<std::uint32_t>(step);
    std::uint32_t i = 0;
#if defined(__SSE2__)
    auto load2 = [](const std::uint32_t* p) {
        return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
    };
    if (step == -0x10000) {
        for (const std::uint32_t* from = row + column_of(x) - 3; i + 4 <= count; i += 4, from -= 4)
            store4(buffer + i, _mm_shuffle_epi32(load4(from), _MM_SHUFFLE(0, 1, 2, 3)));
    } else if (step == 0x8000 || step == -0x8000) {
        // Pairs of samples share a column; a first sample of its own comes before them.
        if (count > 0 && column_of(x) != column_of(x + by)) {
            buffer[0] = row[column_of(x)];
            i = 1;
        }
        const std::int32_t column = column_of(x + i * by);
        if (step > 0) {
            for (const std::uint32_t* from = row + column; i + 4 <= count; i += 4, from += 2)
                store4(buffer + i, _mm_shuffle_epi32(load2(from), _MM_SHUFFLE(1, 1, 0, 0)));
        } else {
            for (const std::uint32_t* from = row + column - 1; i + 4 <= count; i += 4, from -= 2)
                store4(buffer + i, _mm_shuffle_epi32(load2(from), _MM_SHUFFLE(0, 0, 1, 1)));
        }
    }
#endif
    for (x += i * by; i < count; ++i, x += by)
        buffer[i] = row[column_of(x)];
}

// Pixels gathered per buffer of a sampled row before a fast run writes them.
inline constexpr std::uint32_t gather_chunk = 64;

// Pixel i of the run is source pixel in[(i + odd) / 2] (odd 0 or 1), or in[-((i + odd) / 2)]
// read backward: each source pixel twice, the first one once when the run starts in the middle
// of it. A pixel scale of 2. With `also`, the same pixels go there too (the row below).
template <bool Backward>
void double_pixels(std::uint32_t* out, std::uint32_t* also, const std::uint32_t* in,
                   std::uint32_t odd, std::uint32_t count) {
    constexpr std::ptrdiff_t by = Backward ? -1 : 1;
    std::uint32_t i = 0;
    const auto put = [&](std::uint32_t at, std::uint32_t pixel) {
        out[at] = pixel;
        if (also != nullptr)
            also[at] = pixel;
    };
    if (odd != 0 && count > 0) {
        put(0, *in);
        in += by;
        i = 1;
    }
#if defined(__SSE2__)
    for (; i + 8 <= count; i += 8, in += 4 * by) {
        __m128i v = load4(Backward ? in - 3 : in);
        if constexpr (Backward)
            v = _mm_shuffle_epi32(v, _MM_SHUFFLE(0, 1, 2, 3));
        const __m128i low = _mm_unpacklo_epi32(v, v), high = _mm_unpackhi_epi32(v, v);
        store4(out + i, low);
        store4(out + i + 4, high);
        if (also != nullptr) {
            store4(also + i, low);
            store4(also + i + 4, high);
        }
    }
#endif
    for (; i + 2 <= count; i += 2, in += by) {
        put(i, *in);
        put(i + 1, *in);
    }
    if (i < count)
        put(i, *in);
}

// Nothing written overlaps what is read.
template <class R>
void sample_row_fast(std::uint32_t* dst, const std::uint32_t* light, const std::uint32_t* unlit,
                     const std::uint32_t* lit, std::int32_t pitch, fixed_pair start,
                     fixed_pair step, std::uint32_t count) {
    if (step.y != 0 || !has_fast_run<R>) {
        sample_row_exact<R>(dst, light, unlit, lit, pitch, start, step, count);
        return;
    }
    // One source row.
    const std::ptrdiff_t row = std::ptrdiff_t{pitch} * (start.y >> 16);
    const std::uint32_t* u = reads_unlit<R> ? unlit + row : nullptr;
    const std::uint32_t* s = reads_lit<R> ? lit + row : nullptr;
    std::uint32_t x = static_cast<std::uint32_t>(start.x) + static_cast<std::uint32_t>(step.x >> 1);
    if (step.x == 0x10000) {
        const std::int32_t column = column_of(x);
        run_fast<R>(dst, light, reads_unlit<R> ? u + column : nullptr,
                    reads_lit<R> ? s + column : nullptr, count);
        return;
    }
    if constexpr (std::is_same_v<R, rules::copy>) {
        gather(dst, u, x, step.x, count);
        return;
    }
    std::uint32_t u_buffer[gather_chunk];
    std::uint32_t s_buffer[gather_chunk];
    while (count > 0) {
        const std::uint32_t n = std::min(count, gather_chunk);
        if constexpr (reads_unlit<R>)
            gather(u_buffer, u, x, step.x, n);
        if constexpr (reads_lit<R>)
            gather(s_buffer, s, x, step.x, n);
        run_fast<R>(dst, light, u_buffer, s_buffer, n);
        x += n * static_cast<std::uint32_t>(step.x);
        dst += n;
        if constexpr (reads_light<R>)
            light += n;
        count -= n;
    }
}

// Checked: whichever loop gives the exact result fastest.
template <class R>
void sample_row(std::uint32_t* dst, const std::uint32_t* light, const std::uint32_t* unlit,
                const std::uint32_t* lit, std::int32_t pitch, fixed_pair start, fixed_pair step,
                std::uint32_t count) {
    if (count == 0)
        return;
    bool exact = step.y != 0 || !has_fast_run<R>;
    if (!exact) {
        const std::uint32_t first =
            static_cast<std::uint32_t>(start.x) + static_cast<std::uint32_t>(step.x >> 1);
        const std::int32_t c0 = column_of(first);
        const std::int32_t c1 = column_of(first + (count - 1) * static_cast<std::uint32_t>(step.x));
        const std::ptrdiff_t begin = std::ptrdiff_t{pitch} * (start.y >> 16) + std::min(c0, c1);
        const std::size_t span = static_cast<std::size_t>(std::max(c0, c1) - std::min(c0, c1)) + 1;
        exact = (reads_unlit<R> && overlaps(dst, count, unlit + begin, span)) ||
                (reads_lit<R> && overlaps(dst, count, lit + begin, span)) ||
                (reads_light<R> && overlaps(dst, count, light, count));
    }
    if (exact)
        sample_row_exact<R>(dst, light, unlit, lit, pitch, start, step, count);
    else
        sample_row_fast<R>(dst, light, unlit, lit, pitch, start, step, count);
}

}  // namespace detail

}  // namespace tarvine::glimmora::software_driver
