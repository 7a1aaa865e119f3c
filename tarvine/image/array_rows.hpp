#pragma once

// Helpers for pixel loops that walk arrays by position relative to their minimum corner, whatever
// their layout: a loop is written once over a row pointer and a column stride, and runs with a
// compile-time stride of 1 for arrays with contiguous rows (every array this library builds) so
// that the compiler can vectorise it.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <type_traits>

#include "tarvine/util/multi_array.hpp"

namespace tarvine::image_detail {

using unit_stride = std::integral_constant<std::ptrdiff_t, 1>;

// Calls body(stride) with unit_stride when x_step is 1, else with x_step as a std::ptrdiff_t.
template <typename Body>
void with_x_step(std::int32_t x_step, Body&& body) {
    if (x_step == 1)
        body(unit_stride{});
    else
        body(std::ptrdiff_t{x_step});
}

// The element at (x0, y0 + row); element x of that row is at [x * x_step]. The array must have
// elements.
template <typename T>
const T* row_start(const multi_array<T, 2>& a, std::int32_t row) {
    return &a(a.x0, a.y0 + row);
}

template <typename T>
T* row_start(multi_array<T, 2>& a, std::int32_t row) {
    return &a(a.x0, a.y0 + row);
}

// The side `factor` * `side` of an enlarged array, formed in 64 bits; std::length_error when it
// does not fit the 32-bit bounds, before anything is allocated.
inline std::int32_t scaled_side(std::int32_t side, std::int64_t factor) {
    const std::int64_t scaled = side * factor;
    if (scaled < 0 || scaled > std::numeric_limits<std::int32_t>::max())
        throw std::length_error("multi_array: enlarged size out of range");
    return static_cast<std::int32_t>(scaled);
}

}  // namespace tarvine::image_detail
