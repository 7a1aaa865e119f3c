#pragma once

// Pictures pixel by pixel, as bitmaps hold them (0xTTRRGGBB, premultiplied, the top byte
// transparency): what a drawing test expects, painted by plain loops, or what was drawn; and the
// first pixel in which two differ.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tarvine::glimmora {
class bitmap;
}

namespace tarvine::testing {

// What a bitmap holds where nothing was drawn.
inline constexpr std::uint32_t clear_pixel = 0xff000000;

struct picture {
    std::int32_t width, height;
    std::vector<std::uint32_t> pixels;  // row after row

    picture(std::int32_t w, std::int32_t h, std::uint32_t fill = clear_pixel)
        : width(w), height(h), pixels(std::size_t(w) * h, fill) {}
    // Outside the picture, nothing.
    void set(std::int32_t x, std::int32_t y, std::uint32_t p) {
        if (x >= 0 && y >= 0 && x < width && y < height)
            pixels[std::size_t(y) * width + x] = p;
    }
    std::uint32_t get(std::int32_t x, std::int32_t y) const {
        return pixels[std::size_t(y) * width + x];
    }
    // The rectangle from (x0, y0) up to, not including, (x1, y1).
    void fill(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1, std::uint32_t p) {
        for (std::int32_t y = y0; y < y1; ++y)
            for (std::int32_t x = x0; x < x1; ++x)
                set(x, y, p);
    }
};

// The colour pixels of the bitmap.
picture picture_of(const glimmora::bitmap& b);

// Where the drawn picture first differs from the expected one, row after row, as text: the
// sizes, or the position and both pixels. Empty when they are the same.
std::string first_difference(const picture& drawn, const picture& expected);
std::string first_difference(const glimmora::bitmap& drawn, const picture& expected);
std::string first_difference(const glimmora::bitmap& drawn, const glimmora::bitmap& expected);

}  // namespace tarvine::testing
