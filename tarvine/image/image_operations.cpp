/*
 * Converts between pixels and one-byte levels, blends one pixel array over another and shrinks
 * arrays by averaging blocks. The two conversions share one mapping loop and the two downscale
 * overloads share one template; these return arrays, while blending changes its destination in
 * place. Loops work on a row pointer and a column stride, so the same body serves contiguous and
 * strided arrays. The bytes of a value are computed apart, in integer arithmetic that drops
 * fractions.
 */
#include "tarvine/image/image_operations.hpp"

#include <algorithm>
#include <cstddef>
#include <stdexcept>
#include <vector>

#include "tarvine/image/array_rows.hpp"

namespace tarvine {

using image_detail::row_start;
using image_detail::with_x_step;

namespace {

// Maps every element of `source` by position into a new canonical array of the same size.
template <typename Out, typename In, typename Map>
multi_array<Out, 2> map_elements(const multi_array<In, 2>& source, Map map) {
    const int width = source.width(), height = source.height();
    multi_array<Out, 2> result(width, height);
    // row_start needs an element to point at, so an empty source must leave here.
    if (result.elements.empty())
        return result;
    with_x_step(source.x_step, [&](auto xs) {
        Out* out = result.elements.data();
        for (int y = 0; y < height; ++y, out += width) {
            const In* row = row_start(source, y);
            for (int x = 0; x < width; ++x)
                out[x] = map(row[x * xs]);
        }
    });
    return result;
}

// Byte `shift` / 8 of a value.
constexpr std::uint32_t byte_at(std::uint32_t value, int shift) {
    return (value >> shift) & 0xff;
}

// Pixels sum their four bytes apart; levels are one byte.
template <typename T>
constexpr int bytes_per_element = sizeof(T);

// Averages blocks of elements, byte by byte, into one element each. Columns and rows left over
// after the last whole block are ignored.
template <typename T>
multi_array<T, 2> downscale_blocks(const multi_array<T, 2>& source, std::int32_t factor) {
    if (factor < 1)
        throw std::invalid_argument("downscale: factor below 1");
    const int width = source.width(), height = source.height();
    // Returned as it is, with its own bounds and layout, unlike the new array built below.
    if (factor == 1 || width == 0 || height == 0)
        return source;
    // A side shorter than the factor becomes a single block spanning it, so no block reaches
    // outside the source. For 10 × 3 and factor 4 the result is 2 × 1, from blocks of 4 × 3;
    // columns 8 and 9 are dropped.
    const int out_width = std::max(width / factor, 1), out_height = std::max(height / factor, 1);
    const int block_width = std::min(factor, width), block_height = std::min(factor, height);
    const std::uint64_t block_count = std::uint64_t(block_width) * std::uint64_t(block_height);
    constexpr int bytes = bytes_per_element<T>;
    multi_array<T, 2> result(out_width, out_height);
    // One sum per byte of every output element of the current output row: a block may hold
    // 2^31 elements, so 32 bits would overflow.
    std::vector<std::uint64_t> sums(static_cast<std::size_t>(out_width) * bytes);
    with_x_step(source.x_step, [&](auto xs) {
        T* out = result.elements.data();
        for (int out_y = 0; out_y < out_height; ++out_y, out += out_width) {
            std::fill(sums.begin(), sums.end(), 0);
            for (int y = out_y * block_height; y < (out_y + 1) * block_height; ++y) {
                const T* row = row_start(source, y);
                // Starts again at the first block for every source row, so the source is read row
                // by row while the totals of a whole output row build up side by side.
                std::uint64_t* sum = sums.data();
                for (int out_x = 0; out_x < out_width; ++out_x, sum += bytes) {
                    for (int x = out_x * block_width; x < (out_x + 1) * block_width; ++x) {
                        const std::uint32_t value = row[x * xs];
                        for (int b = 0; b < bytes; ++b)
                            sum[b] += byte_at(value, 8 * b);
                    }
                }
            }
            const std::uint64_t* sum = sums.data();
            for (int out_x = 0; out_x < out_width; ++out_x, sum += bytes) {
                std::uint32_t value = 0;
                // The truncated average of bytes is at most 255, so it cannot spill into the next
                // byte: 10, 20, 20 and 25 sum to 75 and give 18.
                for (int b = 0; b < bytes; ++b)
                    value |= static_cast<std::uint32_t>(sum[b] / block_count) << (8 * b);
                out[out_x] = static_cast<T>(value);
            }
        }
    });
    return result;
}

}  // namespace

// Takes the green byte as the level: 0x00204060 gives 0x40. The other bytes have no influence.
multi_array<unsigned char, 2> to_levels(const multi_array<unsigned int, 2>& pixels) {
    return map_elements<unsigned char>(
        pixels, [](unsigned int pixel) { return static_cast<unsigned char>(byte_at(pixel, 8)); });
}

multi_array<unsigned int, 2> from_levels(const multi_array<unsigned char, 2>& levels,
                                         std::uint32_t level0, std::uint32_t level255) {
    // Opacity in the top byte while mixing, so that all four bytes mix alike.
    const std::uint32_t c0 = level0 ^ 0xff000000u, c1 = level255 ^ 0xff000000u;
    return map_elements<unsigned int>(levels, [c0, c1](unsigned char level) {
        const std::uint32_t v = level;
        std::uint32_t pixel = 0;
        // The weights add up to 255, so levels 0 and 255 give the two end colours exactly. Level
        // 51 between bytes 100 and 200 gives (100 * 204 + 200 * 51) / 255 = 120.
        for (int shift = 0; shift < 32; shift += 8)
            pixel |= (byte_at(c0, shift) * (255 - v) + byte_at(c1, shift) * v) / 255 << shift;
        return pixel ^ 0xff000000u;
    });
}

// Draws the source, moved by (dx, dy), over the destination and touches only their overlap. The
// source's colour is added unscaled, so it must already be weighted by its opacity; the
// destination's colour is scaled by the source's transparency.
void blend_over(multi_array<unsigned int, 2>& dest, const multi_array<unsigned int, 2>& source,
                std::int32_t dx, std::int32_t dy) {
    // In 64 bits: the moved source bounds may lie past the 32-bit range.
    const std::int64_t x0 = std::max<std::int64_t>(dest.x0, std::int64_t{source.x0} + dx);
    const std::int64_t y0 = std::max<std::int64_t>(dest.y0, std::int64_t{source.y0} + dy);
    const std::int64_t x1 = std::min<std::int64_t>(dest.x1, std::int64_t{source.x1} + dx);
    const std::int64_t y1 = std::min<std::int64_t>(dest.y1, std::int64_t{source.y1} + dy);
    if (x0 >= x1 || y0 >= y1)
        return;
    // Inside the intersection every position fits 32 bits, in the destination as in the source.
    const int width = static_cast<int>(x1 - x0);
    // With both arrays starting at 0 and dx = -3, x0 is 0 and reading starts at source column 3.
    const auto sx0 = static_cast<std::int32_t>(x0 - dx);
    with_x_step(source.x_step, [&](auto sxs) {
        with_x_step(dest.x_step, [&](auto dxs) {
            for (std::int64_t y = y0; y < y1; ++y) {
                const unsigned* s_row = &source(sx0, static_cast<std::int32_t>(y - dy));
                unsigned* d_row =
                    &dest(static_cast<std::int32_t>(x0), static_cast<std::int32_t>(y));
                for (int x = 0; x < width; ++x) {
                    const std::uint32_t s = s_row[x * sxs], d = d_row[x * dxs];
                    const std::uint32_t t = s >> 24;
                    // The product of both transparencies over 255, rounded up: 128 over 128 gives
                    // 128 - 63 = 65. The subtracted part never exceeds t, so the unsigned
                    // difference cannot wrap, and an opaque destination stays opaque.
                    std::uint32_t result = (t - (255 - (d >> 24)) * t / 255) << 24;
                    for (int shift = 0; shift < 24; shift += 8) {
                        const std::uint32_t c = byte_at(s, shift) + byte_at(d, shift) * t / 255;
                        // A source colour brighter than its opacity allows can pass 255: 200 with
                        // t = 255 over 100 makes 300. Unclamped, it would carry into the next
                        // channel.
                        result |= std::min(c, 255u) << shift;
                    }
                    d_row[x * dxs] = result;
                }
            }
        });
    });
}

// The transparency byte is averaged like the colour bytes. A factor below 1 raises
// std::invalid_argument, even for an empty image.
multi_array<unsigned int, 2> downscale(const multi_array<unsigned int, 2>& pixels,
                                       std::int32_t factor) {
    return downscale_blocks(pixels, factor);
}

multi_array<unsigned char, 2> downscale(const multi_array<unsigned char, 2>& levels,
                                        std::int32_t factor) {
    return downscale_blocks(levels, factor);
}

}  // namespace tarvine
