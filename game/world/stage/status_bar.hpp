#pragma once

// The framed bars of the heroine's hit points and magic and of a boss's health, drawn from the
// tile set "status_bars": a left end, 16-pixel frame segments with the filling under them, an end
// piece that fills as the value nears the length, and a right end.

#include <cstdint>
#include <vector>

#include "game/gfx/canvas.hpp"

namespace tarvine::corvel {

enum class status_bar_kind : std::int32_t { hit_points = 0, magic = 1, boss = 2 };

// One tile of a bar at screen x: the left `width` pixels of it, or all of it for a width of -1.
struct status_bar_piece {
    std::int32_t tile = 0;
    std::int32_t x = 0;
    std::int32_t width = -1;
    bool operator==(const status_bar_piece&) const = default;
};

// The pieces in drawing order; a right-aligned bar ends at x. Of a bar longer than the canvas only
// the pieces that reach it, each at most a segment outside it.
std::vector<status_bar_piece> status_bar_pieces(std::int32_t x, status_bar_kind kind,
                                                bool right_aligned, std::int32_t length,
                                                std::int32_t value);

// At screen pixel (x, y). Raises what loading the tile set or one of its tiles raises.
void draw_status_bar(std::int32_t x, std::int32_t y, status_bar_kind kind, bool right_aligned,
                     std::int32_t length, std::int32_t value);

}  // namespace tarvine::corvel
