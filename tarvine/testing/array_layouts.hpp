#pragma once

// The same picture in other storage layouts, for tests that check that array loops read by
// position, whatever the layout.

#include <algorithm>
#include <cstdint>

#include "tarvine/util/multi_array.hpp"

namespace tarvine::testing {

enum class layout {
    canonical,
    transposed,  // column by column: x_step the height, y_step 1
    mirrored,    // each row stored right to left: x_step -1
    padded,      // rows 3 elements longer than the width, 5 unused elements before the first
};

// Element (x0 + i, y0 + j) of the result is element (a.x0 + i, a.y0 + j) of `a`. Unused storage
// holds `filler`, so a loop that reads it by mistake shows.
template <typename T>
multi_array<T, 2> relaid(const multi_array<T, 2>& a, layout kind, std::int32_t x0, std::int32_t y0,
                         T filler = T(0xa5)) {
    const std::int32_t w = a.width(), h = a.height();
    std::int32_t xs = 1, ys = w;
    switch (kind) {
        case layout::canonical:
            break;
        case layout::transposed:
            xs = h;
            ys = 1;
            break;
        case layout::mirrored:
            xs = -1;
            break;
        case layout::padded:
            ys = w + 3;
            break;
    }
    const std::int32_t lead = kind == layout::padded ? 5 : 0;
    const std::int32_t min_base = (xs < 0 ? (w - 1) * xs : 0) + (ys < 0 ? (h - 1) * ys : 0);
    const std::int32_t max_base = (xs > 0 ? (w - 1) * xs : 0) + (ys > 0 ? (h - 1) * ys : 0) +
                                  (kind == layout::padded ? 3 : 0);
    multi_array<T, 2> result;
    result.x0 = x0;
    result.y0 = y0;
    result.x1 = x0 + w;
    result.y1 = y0 + h;
    result.x_step = xs;
    result.y_step = ys;
    result.offset = lead - min_base - x0 * xs - y0 * ys;
    if (w > 0 && h > 0)
        result.elements.assign(lead + max_base - min_base + 1, filler);
    for (std::int32_t j = 0; j < h; ++j)
        for (std::int32_t i = 0; i < w; ++i)
            result(x0 + i, y0 + j) = a(a.x0 + i, a.y0 + j);
    return result;
}

// True when both arrays have the same size and the same element at every relative position.
template <typename T>
bool same_picture(const multi_array<T, 2>& a, const multi_array<T, 2>& b) {
    if (a.width() != b.width() || a.height() != b.height())
        return false;
    for (std::int32_t j = 0; j < a.height(); ++j)
        for (std::int32_t i = 0; i < a.width(); ++i)
            if (a(a.x0 + i, a.y0 + j) != b(b.x0 + i, b.y0 + j))
                return false;
    return true;
}

inline constexpr layout other_layouts[] = {layout::transposed, layout::mirrored, layout::padded};

}  // namespace tarvine::testing
