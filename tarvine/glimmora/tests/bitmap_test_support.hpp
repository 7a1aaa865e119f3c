#pragma once

// Bitmaps from pixel lists and back, and a native bitmap that counts its destructions, for the
// tests of bitmaps, their caches and drawing into them.

#include <cstdint>
#include <vector>

#include "tarvine/glimmora/bitmap.hpp"
#include "tarvine/glimmora/native_bitmap.hpp"

namespace tarvine::glimmora::testing {

// A width x height bitmap whose colour pixels, row after row, are `pixels`.
inline bitmap bitmap_of(std::int32_t width, std::int32_t height,
                        const std::vector<std::uint32_t>& pixels) {
    bitmap b(width, height);
    for (std::int32_t y = 0; y < height; ++y) {
        std::uint32_t* row = b.row(y);
        for (std::int32_t x = 0; x < width; ++x)
            row[x] = pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)];
    }
    return b;
}

// The values of a bitmap read by `read` (its colour or its light), row after row.
inline std::vector<std::uint32_t> values_of(const bitmap& b,
                                            std::uint32_t (bitmap::*read)(point) const) {
    std::vector<std::uint32_t> values;
    for (std::int32_t y = 0; y < b.size().y; ++y)
        for (std::int32_t x = 0; x < b.size().x; ++x)
            values.push_back((b.*read)({x, y}));
    return values;
}

inline std::vector<std::uint32_t> pixels_of(const bitmap& b) {
    return values_of(b, &bitmap::pixel);
}

inline std::vector<std::uint32_t> lights_of(const bitmap& b) {
    return values_of(b, &bitmap::light);
}

class counting_native final : public native_bitmap {
public:
    explicit counting_native(int& destroyed) : destroyed_(destroyed) {}
    ~counting_native() override { ++destroyed_; }

private:
    int& destroyed_;
};

}  // namespace tarvine::glimmora::testing
