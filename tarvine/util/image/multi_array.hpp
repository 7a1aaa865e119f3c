#pragma once

// Two-dimensional arrays with a rectangle of valid positions and strided storage: the pixel and
// level arrays of images, and the cell grids the region quadtree is built from.
//
// Positions are absolute: an array whose bounds begin at (5, 3) has its first element at (5, 3).
// The element at (x, y) is elements[offset + x * x_step + y * y_step]. Arrays built here have the
// canonical layout (x_step 1, y_step the width, rows from the top), but the fields are public so
// that views with other layouts can be described and copied as they are.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <utility>
#include <vector>

namespace tarvine {

template <typename T, std::size_t Dimensions>
class multi_array;

template <typename T>
class multi_array<T, 2> {
public:
    // The empty array: all bounds 0, no elements, y_step 0.
    multi_array() = default;

    // Bounds (0, 0) to (width, height), every element zero, canonical layout.
    multi_array(std::int32_t width, std::int32_t height)
        : x1(width), y1(height), elements(element_count(width, height)), y_step(width) {}

    multi_array(const multi_array&) = default;
    multi_array& operator=(const multi_array&) = default;

    // The source is left as the empty array, with every field 0.
    multi_array(multi_array&& other) noexcept { take(other); }
    multi_array& operator=(multi_array&& other) noexcept {
        if (this != &other) {
            elements.clear();
            take(other);
        }
        return *this;
    }

    std::int32_t width() const { return x1 - x0; }
    std::int32_t height() const { return y1 - y0; }

    // No bounds check: (x, y) must lie inside the bounds.
    T& operator()(std::int32_t x, std::int32_t y) { return elements[index(x, y)]; }
    const T& operator()(std::int32_t x, std::int32_t y) const { return elements[index(x, y)]; }

    std::int32_t x0 = 0, y0 = 0;
    std::int32_t x1 = 0, y1 = 0;  // exclusive
    std::vector<T> elements;
    std::int32_t offset = 0;
    std::int32_t x_step = 1;
    std::int32_t y_step = 0;

private:
    // The index is formed in 64 bits: inside the bounds of a well-formed array it fits 32 bits
    // anyway, and a stray position then reads a wrong element instead of overflowing.
    std::size_t index(std::int32_t x, std::int32_t y) const {
        return static_cast<std::size_t>(std::int64_t{offset} + std::int64_t{x} * x_step +
                                        std::int64_t{y} * y_step);
    }

    // A product that would wrap in 32 bits is refused like a negative one, before anything is
    // allocated: a wrapped count would give an array too small for its bounds.
    static std::size_t element_count(std::int32_t width, std::int32_t height) {
        const std::int64_t count = std::int64_t{width} * height;
        if (count < 0 || count > std::numeric_limits<std::int32_t>::max())
            throw std::length_error("multi_array: element count out of range");
        return static_cast<std::size_t>(count);
    }

    void take(multi_array& other) noexcept {
        x0 = std::exchange(other.x0, 0);
        y0 = std::exchange(other.y0, 0);
        x1 = std::exchange(other.x1, 0);
        y1 = std::exchange(other.y1, 0);
        elements = std::move(other.elements);
        other.elements.clear();
        offset = std::exchange(other.offset, 0);
        x_step = std::exchange(other.x_step, 0);
        y_step = std::exchange(other.y_step, 0);
    }
};

}  // namespace tarvine
