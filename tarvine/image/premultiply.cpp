#include "tarvine/image/premultiply.hpp"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tarvine::image_detail {

namespace {

unsigned int premultiply_bytes(const unsigned char* rgba) {
    const std::uint32_t a = rgba[3];
    return (255 - a) << 24 | div255(rgba[0] * a) << 16 | div255(rgba[1] * a) << 8 |
           div255(rgba[2] * a);
}

#if defined(__SSE2__)
// Two pixels as 16-bit lanes R, G, B, A, R, G, B, A become B', G', R', 255 − A twice.
__m128i premultiply_two(__m128i rgba) {
    const __m128i one = _mm_set1_epi16(1);
    const __m128i full = _mm_set1_epi16(255);
    const __m128i transparency_lanes = _mm_set_epi16(-1, 0, 0, 0, -1, 0, 0, 0);
    const __m128i alpha = _mm_shufflehi_epi16(_mm_shufflelo_epi16(rgba, 0xFF), 0xFF);
    // Products reach 255 × 255 and div255's sum 65280: both fit the 16-bit lanes.
    __m128i x = _mm_mullo_epi16(rgba, alpha);
    x = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(x, one), _mm_srli_epi16(x, 8)), 8);
    constexpr int bgr = _MM_SHUFFLE(3, 0, 1, 2);
    x = _mm_shufflehi_epi16(_mm_shufflelo_epi16(x, bgr), bgr);
    return _mm_or_si128(_mm_andnot_si128(transparency_lanes, x),
                        _mm_and_si128(transparency_lanes, _mm_sub_epi16(full, alpha)));
}
#endif

}  // namespace

void premultiply_rgba(unsigned int* pixels, std::size_t count) noexcept {
    std::size_t i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    for (; i + 4 <= count; i += 4) {
        auto* block = reinterpret_cast<__m128i*>(pixels + i);
        const __m128i bytes = _mm_loadu_si128(block);
        _mm_storeu_si128(block, _mm_packus_epi16(premultiply_two(_mm_unpacklo_epi8(bytes, zero)),
                                                 premultiply_two(_mm_unpackhi_epi8(bytes, zero))));
    }
#endif
    auto* bytes = reinterpret_cast<unsigned char*>(pixels);
    for (; i < count; ++i)
        pixels[i] = premultiply_bytes(bytes + 4 * i);
}

void rgb_to_pixels(unsigned int* pixels, std::size_t count) noexcept {
    // From the last pixel back: pixel i's 3 bytes lie at 3i, at or before the 4 bytes at 4i that
    // it becomes, so no pixel is overwritten before it is read.
    const auto* bytes = reinterpret_cast<const unsigned char*>(pixels);
    for (std::size_t i = count; i-- > 0;) {
        const unsigned char* rgb = bytes + 3 * i;
        const unsigned int pixel =
            std::uint32_t{rgb[0]} << 16 | std::uint32_t{rgb[1]} << 8 | rgb[2];
        pixels[i] = pixel;
    }
}

}  // namespace tarvine::image_detail
