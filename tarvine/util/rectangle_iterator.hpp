#pragma once

// The position with which pixel loops walk a rectangle row by row: from the top row down, each
// row from x0 to x1 - 1. The walk is over when the position stands at (x0, y1), where an empty
// rectangle starts.
//
//     for (rectangle_iterator it(x0, y0, x1, y1); !it.at_end(); it.advance())
//         use(it.x, it.y);

#include <cstdint>

namespace tarvine {

struct rectangle_iterator {
    rectangle_iterator(std::int32_t rx0, std::int32_t ry0, std::int32_t rx1, std::int32_t ry1)
        : x0(rx0), y0(ry0), x1(rx1), y1(ry1), x(rx0), y(rx0 >= rx1 || ry0 >= ry1 ? ry1 : ry0) {}

    void advance() {
        if (++x == x1) {
            x = x0;
            ++y;
        }
    }

    bool at_end() const { return y == y1 && x == x0; }

    // The rectangle walked, maximum exclusive.
    std::int32_t x0, y0, x1, y1;
    // The current position.
    std::int32_t x, y;
};

}  // namespace tarvine
