#pragma once

// Two-dimensional arrays with a rectangle of valid positions and strided storage: the pixel and
// level arrays of images, and the cell grids the region quadtree is built from.
//
// Positions are absolute: an array whose bounds begin at (5, 3) has its first element at (5, 3).
// The element at (x, y) is elements[offset + x * x_step + y * y_step]. Arrays built here have the
// canonical layout (x_step 1, y_step the width, rows from the top, the element at (x0, y0)
// first), but the fields are public so that views with other layouts can be described and
// copied as they are.
//
// A pixel array (T = unsigned int) holds 0xAARRGGBB values whose top byte is transparency (0
// opaque, 255 invisible), colour channels premultiplied by the opacity; a level array (T =
// unsigned char) holds values 0 to 255.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <utility>
#include <vector>

#include "tarvine/util/rectangle_iterator.hpp"

namespace tarvine {

template <typename T, std::size_t Dimensions>
class multi_array;

template <typename T>
class multi_array<T, 2> {
public:
    // The empty array: all bounds 0, no elements, y_step 0.
    multi_array() = default;

    // Bounds (0, 0) to (width, height), every element zero, canonical layout. Raises
    // std::length_error for a negative side or more than INT32_MAX elements, before allocating.
    multi_array(std::int32_t width, std::int32_t height)
        : x1(width), y1(height), elements(element_count(0, 0, width, height)), y_step(width) {}

    // Copies keep the layout as it is. Assignment builds the copy first, so a failed allocation
    // leaves the target unchanged.
    multi_array(const multi_array&) = default;
    multi_array& operator=(const multi_array& other) {
        if (this != &other) {
            multi_array copy(other);
            take(copy);
        }
        return *this;
    }

    // The source is left with every field 0 and no elements.
    multi_array(multi_array&& other) noexcept { take(other); }
    multi_array& operator=(multi_array&& other) noexcept {
        if (this != &other)
            take(other);
        return *this;
    }

    // Fields and elements alike, so two arrays that hold the same picture in different layouts
    // are not equal.
    bool operator==(const multi_array&) const = default;

    std::int32_t width() const { return x1 - x0; }
    std::int32_t height() const { return y1 - y0; }

    // True for the layout this library builds: x_step 1, y_step the width, the element at
    // (x0, y0) first and exactly width * height elements.
    bool is_canonical() const {
        return x_step == 1 && y_step == width() &&
               std::int64_t{offset} + x0 + std::int64_t{y0} * y_step == 0 &&
               elements.size() == static_cast<std::size_t>(std::int64_t{width()} * height());
    }

    // No bounds check: (x, y) must lie inside the bounds.
    T& operator()(std::int32_t x, std::int32_t y) { return elements[index(x, y)]; }
    const T& operator()(std::int32_t x, std::int32_t y) const { return elements[index(x, y)]; }

    // Gives the array the bounds (nx0, ny0) to (nx1, ny1) in canonical layout, keeping every
    // element whose position lies in both the old and the new bounds and zeroing the others.
    // Bounds equal to the present ones change nothing, not even the layout. Raises
    // std::length_error (a negative side, more than INT32_MAX elements, or bounds whose offset
    // does not fit 32 bits) or std::bad_alloc; either way the array keeps its previous state.
    void resize(std::int32_t nx0, std::int32_t ny0, std::int32_t nx1, std::int32_t ny1) {
        if (nx0 == x0 && ny0 == y0 && nx1 == x1 && ny1 == y1)
            return;
        const std::int64_t new_width = std::int64_t{nx1} - nx0;
        multi_array resized;
        resized.elements.resize(element_count(nx0, ny0, nx1, ny1));
        resized.x0 = nx0;
        resized.y0 = ny0;
        resized.x1 = nx1;
        resized.y1 = ny1;
        resized.y_step = static_cast<std::int32_t>(new_width);
        resized.offset = static_cast<std::int32_t>(-(nx0 + ny0 * new_width));
        rectangle_iterator it(std::max(x0, nx0), std::max(y0, ny0), std::min(x1, nx1),
                              std::min(y1, ny1));
        for (; !it.at_end(); it.advance())
            resized(it.x, it.y) = (*this)(it.x, it.y);
        take(resized);
    }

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

    // The element count of canonical bounds, checked in 64 bits before anything is allocated:
    // sides are refused one by one (two negative sides would multiply to a positive count), and
    // a product past 32 bits would wrap to an array too small for its bounds. The offset of the
    // first element must fit its 32-bit field too.
    static std::size_t element_count(std::int64_t bx0, std::int64_t by0, std::int64_t bx1,
                                     std::int64_t by1) {
        constexpr std::int64_t max = std::numeric_limits<std::int32_t>::max();
        constexpr std::int64_t min = std::numeric_limits<std::int32_t>::min();
        const std::int64_t width = bx1 - bx0, height = by1 - by0;
        if (width < 0 || height < 0)
            throw std::length_error("multi_array: negative width or height");
        if (width > max || height > max || width * height > max)
            throw std::length_error("multi_array: element count out of range");
        const std::int64_t offset = -(bx0 + by0 * width);
        if (offset < min || offset > max)
            throw std::length_error("multi_array: bounds too far from the origin");
        return static_cast<std::size_t>(width * height);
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
