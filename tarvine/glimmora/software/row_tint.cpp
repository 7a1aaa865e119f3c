#include "tarvine/glimmora/software/row_tint.hpp"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "tarvine/glimmora/software/pixel_rules.hpp"
#include "tarvine/glimmora/software/transformed_pixels.hpp"

namespace tarvine::glimmora::software_driver {

std::optional<row_tint> row_tint_of(const color_key& key) {
    // Every draw asks, and most with the default key: a few tests, no loop.
    const auto& m = key.transform.entries;
    if ((m[1] | m[2] | m[3] | m[4] | m[6] | m[7] | m[8] | m[9] | m[11]) != 0 ||
        (key.mirror_x | key.mirror_y | key.swap_xy) != 0)
        return std::nullopt;
    auto weight = [](std::int16_t w) { return static_cast<std::uint16_t>(w) <= 255; };
    if (!weight(m[0]) || !weight(m[5]) || !weight(m[10]))
        return std::nullopt;
    row_tint tint;
    tint.weigh = (m[0] & m[5] & m[10]) != 255;
    tint.red = static_cast<std::uint8_t>(m[0]);
    tint.green = static_cast<std::uint8_t>(m[5]);
    tint.blue = static_cast<std::uint8_t>(m[10]);
    tint.alpha = key.alpha;
    if (!tint.weigh && tint.alpha == 255)
        return std::nullopt;
    return tint;
}

std::uint32_t tint_pixel(std::uint32_t pixel, const row_tint& tint) {
    if (tint.weigh) {
        color_transform t;
        t.entries = {tint.red, 0, 0, 0, 0, tint.green, 0, 0, 0, 0, tint.blue, 0};
        pixel = detail::transform_pixel(pixel, t);
    }
    return tint.alpha == 255 ? pixel : scale_color(pixel, tint.alpha);
}

namespace {

#if defined(__SSE2__)

// Four pixels at a time in 16-bit lanes, two pixels per register: lanes blue, green, red and
// top byte of each.
std::uint32_t tint_vector(std::uint32_t* out, const std::uint32_t* in, std::uint32_t count,
                          const row_tint& tint) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i weights =
        _mm_set_epi16(0, tint.red, tint.green, tint.blue, 0, tint.red, tint.green, tint.blue);
    const __m128i top_lanes = _mm_set_epi16(-1, 0, 0, 0, -1, 0, 0, 0);
    const __m128i flip = _mm_set_epi16(255, 0, 0, 0, 255, 0, 0, 0);
    const __m128i low_byte = _mm_set1_epi16(255);
    const __m128i alpha = _mm_set1_epi16(tint.alpha);
    const __m128i reciprocal = _mm_set1_epi16(static_cast<short>(0x8081));
    // x / 255 with the remainder dropped, exact for every product of two bytes.
    auto div255 = [&](__m128i x) { return _mm_srli_epi16(_mm_mulhi_epu16(x, reciprocal), 7); };
    auto half = [&](__m128i wide) {
        if (tint.weigh) {
            const __m128i top = _mm_shufflehi_epi16(_mm_shufflelo_epi16(wide, 0xff), 0xff);
            const __m128i opacity = _mm_xor_si128(top, low_byte);
            // The top lanes weigh 0 and stay 0 under the opacity limit; the top byte goes back.
            const __m128i weighed = _mm_min_epi16(div255(_mm_mullo_epi16(wide, weights)), opacity);
            wide = _mm_or_si128(weighed, _mm_and_si128(wide, top_lanes));
        }
        if (tint.alpha != 255) {
            // The top lanes scale the opacity 255 - t and turn back into a transparency.
            wide = _mm_xor_si128(div255(_mm_mullo_epi16(_mm_xor_si128(wide, flip), alpha)), flip);
        }
        return wide;
    };
    std::uint32_t i = 0;
    for (; i + 4 <= count; i += 4) {
        const __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                         _mm_packus_epi16(half(_mm_unpacklo_epi8(pixels, zero)),
                                          half(_mm_unpackhi_epi8(pixels, zero))));
    }
    return i;
}

#else

std::uint32_t tint_vector(std::uint32_t*, const std::uint32_t*, std::uint32_t, const row_tint&) {
    return 0;
}

#endif

}  // namespace

void tint_pixels(std::uint32_t* out, const std::uint32_t* in, std::uint32_t count,
                 const row_tint& tint) {
    for (std::uint32_t i = tint_vector(out, in, count, tint); i < count; ++i)
        out[i] = tint_pixel(in[i], tint);
}

}  // namespace tarvine::glimmora::software_driver
