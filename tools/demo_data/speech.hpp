#pragma once

// The frame of the speech bubbles ("speech"): a rounded white line around a black box, with a
// tail pointing down and to the left from the bottom edge. Each piece is drawn for one place and
// mirrored or turned for the others: the corner for the top left, the edge for the top and the
// two tail pieces for the bottom edge's left end; the inside of every piece is as black as the
// box, so the pieces join it without a seam.

#include <cmath>
#include <cstdint>

#include "tools/demo_data/canvas.hpp"
#include "tools/demo_data/files.hpp"

namespace tarvine::corvel::demo_data {

namespace speech_detail {

inline const std::uint32_t line = rgb(240, 236, 220);
inline const std::uint32_t inside = rgb(0, 0, 0);

// A quarter circle around the inner corner (8, 8): the line where the edges' line runs, the
// inside within it.
inline canvas corner_piece() {
    canvas c(8, 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            const double d = std::hypot(8 - (x + 0.5), 8 - (y + 0.5));
            if (d < 3.5)
                c.plot(x, y, inside);
            else if (d < 4.6)
                c.plot(x, y, line);
        }
    return c;
}

// The top edge: clear above, the line on row 4, the inside below.
inline canvas edge_piece() {
    canvas c(8, 8);
    c.fill_rect(0, 4, 8, 1, line);
    c.fill_rect(0, 5, 8, 3, inside);
    return c;
}

// The tail's piece on the bottom edge: the inside on top, the edge's line (row 3) open over
// columns 2 to 5, where the tail's two walls start and lean to the left as they go down.
inline canvas tail_root_piece() {
    canvas c(8, 8);
    c.fill_rect(0, 0, 8, 3, inside);
    c.fill_rect(0, 3, 2, 1, line);
    c.fill_rect(6, 3, 2, 1, line);
    c.fill_rect(2, 3, 4, 1, inside);
    for (int row = 4; row < 8; ++row) {
        const int left = 2 - (row - 3) / 2;
        const int right = 6 - (row - 3);
        c.plot(left, row, line);
        c.fill_rect(left + 1, row, right - left - 1, 1, inside);
        c.plot(right, row, line);
    }
    return c;
}

// The tail's tip below it.
inline canvas tail_tip_piece() {
    canvas c(8, 8);
    c.plot(0, 0, line);
    c.plot(1, 0, inside);
    c.plot(2, 0, line);
    c.plot(0, 1, line);
    c.plot(1, 1, line);
    c.plot(0, 2, line);
    return c;
}

// Tiles 0 corner, 1 edge, 2 the tail's tip, 3 the tail's piece on the edge.
inline void write_speech(const fs::path& data) {
    tileset_builder set(8, 8);
    set.add_tile(0, corner_piece());
    set.add_tile(1, edge_piece());
    set.add_tile(2, tail_tip_piece());
    set.add_tile(3, tail_root_piece());
    set.write(data, "speech");
}

}  // namespace speech_detail

using speech_detail::write_speech;

}  // namespace tarvine::corvel::demo_data
