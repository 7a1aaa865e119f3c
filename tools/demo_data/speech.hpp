#pragma once

// The frame of the speech bubbles ("speech"): a rounded light line around a black box, with a
// tail pointing down from the left end of the bottom edge. Each piece is drawn for one place and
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
// A dark rim outside the line keeps it apart from light backgrounds.
inline const std::uint32_t rim = rgb(40, 36, 32);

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
            else if (d < 5.6)
                c.plot(x, y, rim);
        }
    return c;
}

// The top edge: clear above, the line on row 4, the inside below.
inline canvas edge_piece() {
    canvas c(8, 8);
    c.fill_rect(0, 3, 8, 1, rim);
    c.fill_rect(0, 4, 8, 1, line);
    c.fill_rect(0, 5, 8, 3, inside);
    return c;
}

// The tail over the bottom edge's left end, 8 × 16: the edge's line (row 3) opens over
// columns 1 to 6, and two walls run down from the opening to a tip at the left, 10 rows lower.
// The top half replaces the edge piece; the bottom half hangs below the frame.
inline canvas tail_half(bool lower) {
    canvas c(8, 8);
    const int first = lower ? 8 : 0;
    const auto plot = [&](int x, int y, std::uint32_t colour) {
        if (y >= first && y < first + 8)
            c.plot(x, y - first, colour);
    };
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 8; ++x)
            plot(x, y, inside);
    plot(0, 3, line);
    plot(7, 3, line);
    plot(0, 4, rim);
    plot(7, 4, rim);
    for (int x = 1; x < 7; ++x)
        plot(x, 3, inside);
    for (int y = 4; y < 13; ++y) {
        const int left = y < 8 ? 1 : 0;
        const int right = static_cast<int>(std::lround(6 - 0.6 * (y - 3)));
        for (int x = left + 1; x < right; ++x)
            plot(x, y, inside);
        plot(left, y, line);
        plot(right, y, line);
        plot(right + 1, y, rim);
    }
    plot(0, 13, line);
    plot(1, 13, rim);
    plot(0, 14, rim);
    return c;
}

// Tiles 0 corner, 1 edge, 2 the tail's tip, 3 the tail's piece on the edge.
inline void write_speech(const fs::path& data) {
    tileset_builder set(8, 8);
    set.add_tile(0, corner_piece());
    set.add_tile(1, edge_piece());
    set.add_tile(2, tail_half(true));
    set.add_tile(3, tail_half(false));
    set.write(data, "speech");
}

}  // namespace speech_detail

using speech_detail::write_speech;

}  // namespace tarvine::corvel::demo_data
