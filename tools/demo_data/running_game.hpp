#pragma once

// What the running game draws and plays besides the rooms: the tile set "status_bars" of the
// heroine's hit-point and magic bars, the sounds of doors and portals, and "game.txt", the game
// script that decides where a new game begins.

#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "tools/demo_data/canvas.hpp"
#include "tools/demo_data/files.hpp"

namespace tarvine::corvel::demo_data {

namespace running_game_detail {

// Bars are 16 pixels high: a frame band of rows 2-3 above and 12-13 below the filling's rows 4-11.
constexpr int bar = 16;
constexpr int fill_top = 4;
constexpr int fill_rows = 8;

inline constexpr std::uint32_t bar_outline = rgb(30, 24, 16);
inline constexpr std::uint32_t bar_gold = rgb(215, 170, 60);

inline void frame_bands(canvas& c, int x, int w) {
    c.fill_rect(x, 2, w, 1, bar_outline);
    c.fill_rect(x, 3, w, 1, bar_gold);
    c.fill_rect(x, 12, w, 1, bar_gold);
    c.fill_rect(x, 13, w, 1, bar_outline);
}

// A segment of the frame, open in the middle so that the filling drawn before it shows; the
// first one closes the join with the left end.
inline canvas frame_segment(bool first) {
    canvas c(bar, bar);
    frame_bands(c, 0, bar);
    if (first)
        c.fill_rect(0, 2, 1, 12, bar_outline);
    return c;
}

// The right end: the frame closes at its last column, open before it for the end piece.
inline canvas right_end() {
    canvas c(bar, bar);
    frame_bands(c, 0, bar - 1);
    c.fill_rect(bar - 1, 3, 1, 10, bar_outline);
    return c;
}

// The badge at the bar's left: a disc of the bar's colour with a white sign (a cross for hit
// points, a diamond for magic), the frame running on from its right side.
inline canvas left_end(std::uint32_t colour, bool cross) {
    canvas c(bar, bar);
    frame_bands(c, 10, bar - 10);
    c.fill_ellipse(0, 0, 15, 16, bar_outline);
    c.fill_ellipse(1, 1, 13, 14, colour);
    c.fill_ellipse(3, 2, 6, 4, shade(colour, 160));
    const std::uint32_t white = rgb(250, 250, 250);
    if (cross) {
        c.fill_rect(6, 4, 3, 8, white);
        c.fill_rect(3, 7, 9, 2, white);
    } else {
        for (int dy = 0; dy < 4; ++dy) {
            c.fill_rect(7 - dy, 4 + dy, 1 + 2 * dy, 1, white);
            c.fill_rect(7 - dy, 11 - dy, 1 + 2 * dy, 1, white);
        }
    }
    return c;
}

// The filling: the colour lit from above; the end piece is the same, its last column bright,
// so a full bar shows where it ends.
inline canvas filling(std::uint32_t colour, bool end) {
    canvas c(bar, bar);
    for (int row = 0; row < fill_rows; ++row)
        c.fill_rect(0, fill_top + row, bar, 1, shade(colour, 150 - 10 * row));
    if (end)
        c.fill_rect(14, fill_top, 1, fill_rows, shade(colour, 190));
    return c;
}

// Tiles 0 and 1 the frame, 2 the right end, then per bar (hit points, magic, a boss's health)
// the left end, the filling and the end piece.
inline void write_status_bars(const fs::path& data) {
    tileset_builder set(bar, bar);
    set.add_tile(0, frame_segment(true));
    set.add_tile(1, frame_segment(false));
    set.add_tile(2, right_end());
    const std::uint32_t colours[] = {rgb(200, 30, 40), rgb(40, 80, 220), rgb(230, 140, 20)};
    for (std::uint16_t kind = 0; kind < 3; ++kind) {
        const auto first = static_cast<std::uint16_t>(3 * kind + 3);
        set.add_tile(first, left_end(colours[kind], kind == 0));
        set.add_tile(static_cast<std::uint16_t>(first + 1), filling(colours[kind], false));
        set.add_tile(static_cast<std::uint16_t>(first + 2), filling(colours[kind], true));
    }
    set.write(data, "status_bars");
}

// ---- door sounds, 48 kHz mono ----

using samples = std::vector<std::int16_t>;

// A repeatable noise in -1 .. 1.
class noise {
public:
    double next() {
        state_ = state_ * 1664525u + 1013904223u;
        return static_cast<double>(state_ >> 8) / 8388608.0 - 1.0;
    }

private:
    std::uint32_t state_ = 12345;
};

// `ms` milliseconds of a tone sweeping from `from` to `to` Hz, with `roughness` of noise mixed
// in, under an envelope that rises for `attack` of the length and then dies away.
inline samples sweep(int ms, double from, double to, double roughness, double attack,
                     double loudness) {
    samples out;
    const int length = 48 * ms;
    noise n;
    double phase = 0;
    for (int i = 0; i < length; ++i) {
        const double t = static_cast<double>(i) / length;
        phase += 2 * std::numbers::pi * (from + (to - from) * t) / 48000;
        const double envelope = t < attack ? t / attack : (1 - t) / (1 - attack);
        const double wave = (1 - roughness) * std::sin(phase) + roughness * n.next();
        out.push_back(static_cast<std::int16_t>(std::lround(loudness * envelope * wave)));
    }
    return out;
}

inline samples then(samples first, const samples& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

// Each sound by the name the doors play it under.
inline std::vector<std::pair<std::string, samples>> door_sounds() {
    return {
        // A hinge creaking up.
        {"open", sweep(260, 300, 520, 0.35, 0.2, 9000)},
        // A low knock of wood on wood.
        {"close", sweep(160, 140, 70, 0.5, 0.05, 14000)},
        // The latch rattling twice.
        {"locked", then(sweep(70, 900, 700, 0.6, 0.1, 10000), sweep(90, 850, 650, 0.6, 0.1, 9000))},
        // A rising whoosh.
        {"portal_go", sweep(420, 200, 1400, 0.45, 0.6, 9000)},
        // A falling hum.
        {"portal_locked", sweep(300, 240, 120, 0.15, 0.1, 10000)},
    };
}

// ---- the game script ----

inline const char* const game_text = R"(# The game script: how a new game begins.

# The heroine's strength, and the street as the first room, stepping out of the shop.
on new_game:
    mhp = 100
    mmp = 60
    enter_level("demo/street", 0)
)";

inline void write_game_script(const fs::path& data) {
    write_file(data / "game.txt", game_text);
}

}  // namespace running_game_detail

using running_game_detail::door_sounds;
using running_game_detail::write_game_script;
using running_game_detail::write_status_bars;

}  // namespace tarvine::corvel::demo_data
