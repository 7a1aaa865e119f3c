#pragma once

// Targets framed by guard pixels, bitmaps whose pixels name their own position, and corners in
// pixels, for the tests of the software drawing routines.

#include <cmath>
#include <cstdint>
#include <vector>

#include "tarvine/glimmora/bitmap.hpp"
#include "tarvine/glimmora/bitmap_data.hpp"
#include "tarvine/glimmora/software/sw_draw.hpp"
#include "tarvine/glimmora/tests/bitmap_test_support.hpp"

namespace tarvine::glimmora::software_driver::testing {

inline constexpr std::uint32_t guard_pixel = 0x5a5a5a5a;

// width x height pixels of both planes inside a frame of guard pixels `guard` wide.
class framed_target {
public:
    framed_target(std::int32_t width, std::int32_t height, std::uint32_t color = 0x00123456,
                  std::uint32_t light = 0, std::int32_t guard = 3)
        : width_(width),
          height_(height),
          guard_(guard),
          pitch_(width + 2 * guard),
          color_(std::size_t(pitch_) * (height + 2 * guard), guard_pixel),
          light_(color_.size(), guard_pixel) {
        for (std::int32_t y = 0; y < height; ++y)
            for (std::int32_t x = 0; x < width; ++x) {
                this->color(x, y) = color;
                this->light(x, y) = light;
            }
    }

    pixel_target view() { return {&color(0, 0), &light(0, 0), pitch_, width_, height_}; }
    std::uint32_t& color(std::int32_t x, std::int32_t y) { return color_[index(x, y)]; }
    std::uint32_t& light(std::int32_t x, std::int32_t y) { return light_[index(x, y)]; }
    const std::vector<std::uint32_t>& color_plane() const { return color_; }
    const std::vector<std::uint32_t>& light_plane() const { return light_; }
    std::int32_t width() const { return width_; }
    std::int32_t height() const { return height_; }

    // Every pixel of the frame, in both planes, as it was made.
    bool guards_intact() const {
        for (std::int32_t y = -guard_; y < height_ + guard_; ++y)
            for (std::int32_t x = -guard_; x < width_ + guard_; ++x)
                if ((x < 0 || y < 0 || x >= width_ || y >= height_) &&
                    (color_[index(x, y)] != guard_pixel || light_[index(x, y)] != guard_pixel))
                    return false;
        return true;
    }

private:
    std::size_t index(std::int32_t x, std::int32_t y) const {
        return std::size_t(y + guard_) * pitch_ + (x + guard_);
    }

    std::int32_t width_, height_, guard_, pitch_;
    std::vector<std::uint32_t> color_, light_;
};

// An opaque pixel that names source position (x, y).
constexpr std::uint32_t position_pixel(std::int32_t x, std::int32_t y) {
    return 0x00800000u | static_cast<std::uint32_t>(y) << 8 | static_cast<std::uint32_t>(x);
}

using glimmora::testing::bitmap_of;

// An opaque width x height bitmap of position pixels.
inline bitmap position_source(std::int32_t width, std::int32_t height) {
    std::vector<std::uint32_t> pixels;
    for (std::int32_t y = 0; y < height; ++y)
        for (std::int32_t x = 0; x < width; ++x)
            pixels.push_back(position_pixel(x, y));
    return bitmap_of(width, height, pixels);
}

// A corner in pixels (16.16 in the record).
inline quad_corner corner(double x, double y, double u = 0, double v = 0) {
    auto fixed = [](double value) { return static_cast<std::int32_t>(std::lround(value * 65536)); };
    return {fixed(x), fixed(y), fixed(u), fixed(v)};
}

}  // namespace tarvine::glimmora::software_driver::testing
