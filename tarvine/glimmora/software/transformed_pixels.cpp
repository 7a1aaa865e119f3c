/*
 * Builds a recoloured copy of a bitmap's colour plane for one color_key. Geometry runs first
 * (mirrors, then the quarter turn), and the colour work follows in place on the flat element
 * array. Colour takes one of two routes: a single tint when row_tint_of can express transform and
 * alpha together, or else the full matrix through transform_vector, with transform_pixel finishing
 * the elements left over, and then a separate alpha pass. The top byte of an element holds 255
 * minus its opacity.
 */
#include "tarvine/glimmora/software/transformed_pixels.hpp"

#include <algorithm>
#include <cstddef>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "tarvine/glimmora/software/pixel_rules.hpp"
#include "tarvine/glimmora/software/row_tint.hpp"

namespace tarvine::glimmora::software_driver {

namespace {

using plane = multi_array<unsigned int, 2>;

// Only the left half is walked, since each swap settles two columns: with x0 = 0 and x1 = 5,
// columns 0 and 4, then 1 and 3, trade places and column 2 stays.
void mirror_x(plane& p) {
    for (std::int32_t y = p.y0; y < p.y1; ++y)
        for (std::int32_t x = p.x0; x < p.x0 + p.width() / 2; ++x)
            std::swap(p(x, y), p(p.x0 + p.x1 - 1 - x, y));
}

void mirror_y(plane& p) {
    for (std::int32_t y = p.y0; y < p.y0 + p.height() / 2; ++y)
        for (std::int32_t x = p.x0; x < p.x1; ++x)
            std::swap(p(x, y), p(x, p.y0 + p.y1 - 1 - y));
}

plane quarter_turn(const plane& p) {
    const std::int32_t w = p.width(), h = p.height();
    plane turned(h, w);
    for (std::int32_t y = 0; y < h; ++y)
        for (std::int32_t x = 0; x < w; ++x)
            turned(h - 1 - y, x) = p(p.x0 + x, p.y0 + y);
    return turned;
}

#if defined(__SSE2__)

// Four elements at a time, exactly as transform_pixel: the weighted sums in 32-bit lanes by
// pairs of 16-bit products, clamped to 0 .. opacity * 255, then divided by 255 as
// (x + 1 + (x >> 8)) >> 8, which is exact below 65535.
std::size_t transform_vector(unsigned int* p, std::size_t n, const color_transform& t) {
    const auto& m = t.entries;
    // The low half goes through uint16_t so that a negative weight does not spread its sign into
    // the high half: lo = -1 with hi = 2 gives 0x0002FFFF.
    auto pair = [](std::int16_t lo, std::int16_t hi) {
        return _mm_set1_epi32(
            static_cast<int>(static_cast<std::uint16_t>(lo)) |
            static_cast<int>(static_cast<std::uint32_t>(static_cast<std::uint16_t>(hi)) << 16));
    };
    // Per output channel: weights of (blue, green) and of (red, opacity).
    const __m128i bg[3] = {pair(m[2], m[1]), pair(m[6], m[5]), pair(m[10], m[9])};
    const __m128i ro[3] = {pair(m[0], m[3]), pair(m[4], m[7]), pair(m[8], m[11])};
    const __m128i to_limit = pair(0, 255);
    const __m128i top = _mm_set1_epi32(static_cast<int>(transparent_pixel));
    const __m128i zero = _mm_setzero_si128();
    const __m128i one = _mm_set1_epi32(1);
    std::size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        const __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        // Channels b, g, r and the opacity o = 255 - t as 16-bit lanes, regrouped into the
        // pairs (b, g) and (r, o) of the four pixels.
        const __m128i q = _mm_xor_si128(pixels, top);
        // Unpacking two pixels gives the 32-bit lanes (b, g), (r, o), (b, g), (r, o); the shuffle
        // swaps the middle two, so both (b, g) pairs sit in the low 64 bits.
        const __m128i lo = _mm_shuffle_epi32(_mm_unpacklo_epi8(q, zero), _MM_SHUFFLE(3, 1, 2, 0));
        const __m128i hi = _mm_shuffle_epi32(_mm_unpackhi_epi8(q, zero), _MM_SHUFFLE(3, 1, 2, 0));
        const __m128i b_g = _mm_unpacklo_epi64(lo, hi);
        const __m128i r_o = _mm_unpackhi_epi64(lo, hi);
        const __m128i limit = _mm_madd_epi16(r_o, to_limit);
        __m128i result = _mm_and_si128(pixels, top);
        for (int c = 0; c < 3; ++c) {
            __m128i sum = _mm_add_epi32(_mm_madd_epi16(b_g, bg[c]), _mm_madd_epi16(r_o, ro[c]));
            // The sign shift gives all ones for a negative sum, which this clears to 0. The upper
            // cap must also come before the division: the largest value, 65025, gives (65025 + 1 +
            // 254) >> 8 = 255.
            sum = _mm_andnot_si128(_mm_srai_epi32(sum, 31), sum);
            const __m128i above = _mm_cmpgt_epi32(sum, limit);
            sum = _mm_or_si128(_mm_and_si128(above, limit), _mm_andnot_si128(above, sum));
            sum = _mm_srli_epi32(_mm_add_epi32(_mm_add_epi32(sum, one), _mm_srli_epi32(sum, 8)), 8);
            result = _mm_or_si128(result, _mm_slli_epi32(sum, 16 - 8 * c));
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p + i), result);
    }
    return i;
}

#else

std::size_t transform_vector(unsigned int*, std::size_t, const color_transform&) {
    return 0;
}

#endif

}  // namespace

namespace detail {

std::uint32_t transform_pixel(std::uint32_t p, const color_transform& t) {
    const auto& m = t.entries;
    const std::int32_t top = static_cast<std::int32_t>(top_byte(p));
    const std::int32_t r = static_cast<std::int32_t>(channel(p, 16));
    const std::int32_t g = static_cast<std::int32_t>(channel(p, 8));
    const std::int32_t b = static_cast<std::int32_t>(channel(p, 0));
    const std::int32_t opacity = 255 - top;
    // With opacity 127, r = 100, a red weight of 255, an offset of 100 and the other weights 0,
    // sum is 25500 + 12700 = 38200, which divides to 149 and is capped at 127.
    auto row = [&](int i) -> std::uint32_t {
        const std::int32_t sum = m[i] * r + m[i + 1] * g + m[i + 2] * b + m[i + 3] * opacity;
        // Tested while still signed: cast to unsigned, a negative sum would turn into a huge value
        // instead of 0.
        if (sum <= 0)
            return 0;
        return std::min(div255(static_cast<std::uint32_t>(sum)),
                        static_cast<std::uint32_t>(opacity));
    };
    return static_cast<std::uint32_t>(top) << 24 | row(0) << 16 | row(4) << 8 | row(8);
}

}  // namespace detail

multi_array<unsigned int, 2> make_transformed_pixels(const multi_array<unsigned int, 2>& source,
                                                     const color_key& key) {
    plane result = source;
    if (key.mirror_x)
        mirror_x(result);
    if (key.mirror_y)
        mirror_y(result);
    if (key.swap_xy)
        result = quarter_turn(result);
    // Taken only after the turn, because assigning the turned plane may replace the storage.
    unsigned int* pixels = result.elements.data();
    const std::size_t n = result.elements.size();
    auto tint_all = [&](const row_tint& tint) {
        for (std::size_t i = 0; i < n;) {
            const auto count = static_cast<std::uint32_t>(std::min<std::size_t>(n - i, 1u << 30));
            tint_pixels(pixels + i, pixels + i, count, tint);
            i += count;
        }
    };
    color_key colors = key;
    colors.mirror_x = colors.mirror_y = colors.swap_xy = 0;
    // Plain weights take a quarter of the work of the whole matrix, in one pass with the alpha.
    if (const std::optional<row_tint> tint = row_tint_of(colors)) {
        tint_all(*tint);
        return result;
    }
    // With n = 10 the SSE2 version handles 8 elements and this loop takes elements 8 and 9;
    // without SSE2 it starts at 0.
    if (!(key.transform == color_transform{}))
        for (std::size_t i = transform_vector(pixels, n, key.transform); i < n; ++i)
            pixels[i] = detail::transform_pixel(pixels[i], key.transform);
    // Alpha comes last, since the transform's offsets and clamp use the opacity before it is
    // scaled.
    if (key.alpha != 255) {
        row_tint alpha_only;
        alpha_only.alpha = key.alpha;
        tint_all(alpha_only);
    }
    return result;
}

}  // namespace tarvine::glimmora::software_driver
