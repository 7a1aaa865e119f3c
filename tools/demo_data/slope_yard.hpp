#pragma once

// The demo area's yard, off the street's left edge: a grassy hill with a slope up and a slope
// down, a walled pool three cells deep and stone blocks, where walking, climbing, falling and
// swimming can be tried. Its tile set "yard", its tile map "demo_yard", and its room, added to
// "areas/demo.txt" after the area's other rooms.

#include <cstdint>
#include <string>
#include <utility>

#include "game/gfx/tile_files.hpp"
#include "tools/demo_data/canvas.hpp"
#include "tools/demo_data/demo_area.hpp"
#include "tools/demo_data/files.hpp"

namespace tarvine::corvel::demo_data {

namespace slope_yard_detail {

using tarvine::corvel::map_cell;
using tarvine::corvel::tile_map_file;

constexpr int cell = 32;

enum yard_tile : std::uint16_t {
    dusk,
    earth,
    grass,
    rise,  // "/": the ground climbs to the right
    fall,  // "\": the ground falls to the right
    water,
    water_top,
    block,
};

// Faces of a cell's collision byte, and the cell flag of water.
constexpr std::uint8_t top_face = 0x01;
constexpr std::uint8_t all_sides = 0x0F;
constexpr std::uint8_t rising_face = 0x10;
constexpr std::uint8_t falling_face = 0x20;
constexpr std::uint8_t water_flag = 0x01;

// Layers 0 and 1 are drawn behind the figures; the water, layer 2, in front of them.
constexpr int water_layer = 2;
constexpr std::uint8_t back_layers = 2;

// One even colour, so the sky shows no seams between cells, with a star here and there.
inline canvas yard_dusk() {
    canvas c(cell, cell);
    c.fill_rect(0, 0, cell, cell, rgb(84, 70, 120));
    c.fill_rect(7, 11, 1, 1, rgb(200, 190, 230));
    c.fill_rect(23, 26, 1, 1, rgb(160, 150, 200));
    return c;
}

inline void earth_specks(canvas& c) {
    for (int i = 0; i < 7; ++i)
        c.fill_rect((i * 11) % 29, (i * 9) % 25 + 5, 2, 2, rgb(80, 56, 34));
}

inline canvas yard_ground(bool grassy) {
    canvas c(cell, cell);
    c.fill_rect(0, 0, cell, cell, rgb(112, 80, 50));
    earth_specks(c);
    if (grassy)
        c.fill_rect(0, 0, cell, 6, rgb(60, 150, 60));
    return c;
}

// Earth below the diagonal, clear above it, with grass along the slope.
inline canvas yard_slope(bool rising) {
    canvas c(cell, cell);
    for (int y = 0; y < cell; ++y)
        for (int x = 0; x < cell; ++x) {
            const int depth = rising ? x + y - (cell - 1) : y - x;  // below the diagonal
            if (depth < 0)
                continue;
            const bool speck = (x * 7 + y * 13) % 23 == 0;
            c.plot(x, y, depth < 6 ? rgb(60, 150, 60) : speck ? rgb(80, 56, 34) : rgb(112, 80, 50));
        }
    return c;
}

// See-through water; the top cell shows the surface.
inline canvas yard_water(bool surface) {
    canvas c(cell, cell);
    c.fill_rect(0, 0, cell, cell, with_opacity(rgb(40, 90, 200), 140));
    if (surface)
        c.fill_rect(0, 0, cell, 3, with_opacity(rgb(170, 210, 255), 200));
    return c;
}

inline canvas yard_block() {
    canvas c(cell, cell);
    c.fill_rect(0, 0, cell, cell, rgb(128, 128, 136));
    c.fill_rect(0, 0, cell, 3, rgb(175, 175, 185));
    c.fill_rect(0, 0, 3, cell, rgb(175, 175, 185));
    c.fill_rect(0, cell - 3, cell, 3, rgb(80, 80, 88));
    c.fill_rect(cell - 3, 0, 3, cell, rgb(80, 80, 88));
    return c;
}

inline void write_yard_tileset(const fs::path& data) {
    tileset_builder set(cell, cell);
    set.add_tile(dusk, yard_dusk());
    set.add_tile(earth, yard_ground(false));
    set.add_tile(grass, yard_ground(true));
    set.add_tile(rise, yard_slope(true));
    set.add_tile(fall, yard_slope(false));
    set.add_tile(water, yard_water(false));
    set.add_tile(water_top, yard_water(true));
    set.add_tile(block, yard_block());
    set.write(data, "yard");
}

class yard_painter {
public:
    yard_painter(int width, int height) {
        map_.tile_set = "yard";
        map_.width = width;
        map_.height = height;
        map_.cells.resize(static_cast<std::size_t>(width * height));
        for (map_cell& c : map_.cells) {
            c.layers[0] = dusk + 1;
            c.back_layers = back_layers;
        }
    }
    map_cell& at(int x, int y) { return map_.cells[static_cast<std::size_t>(y * map_.width + x)]; }
    void put(int x, int y, yard_tile t, std::uint8_t collision, int layer = 1) {
        at(x, y).layers[static_cast<std::size_t>(layer)] = static_cast<std::uint16_t>(t + 1);
        at(x, y).collision |= collision;
    }
    void fill(int x0, int y0, int x1, int y1, yard_tile t, std::uint8_t collision) {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                put(x, y, t, collision);
    }
    const tile_map_file& map() const { return map_; }

private:
    tile_map_file map_;
};

// The room's entry 1, where one arrives from the street, carries map code 0x11, and entry 3, where
// one arrives from the forge's right edge, 0x13: two rows above the ground, so that the heroine,
// 48 pixels tall, arrives standing on it. Entry 1 stands 112 pixels from the right edge, which
// leads to the street: a key still held from the way in does not carry her on before it is let
// go. Entry 3 stands by the wall at the left, whence a key held walks her on up the hill.
constexpr std::uint8_t entry_code = 0x11;
constexpr std::uint8_t forge_entry_code = 0x13;

// 32 × 15 cells. Ground at row 13; the hill climbs from column 4 to a top at row 10 over
// columns 7 to 9 and falls back by column 13; the pool fills columns 15 to 20, rows 10 to 12,
// between stone walls; blocks stand at columns 24 and 25 and hang at (27, 9).
inline tile_map_file yard_map() {
    yard_painter m(32, 15);
    m.fill(0, 13, 32, 14, grass, top_face);
    m.fill(0, 14, 32, 15, earth, 0);
    m.fill(0, 0, 1, 13, block, all_sides);  // the yard ends at a wall on the left
    // The hill.
    for (int i = 0; i < 3; ++i) {
        m.put(4 + i, 12 - i, rise, rising_face);
        m.put(10 + i, 10 + i, fall, falling_face);
    }
    m.fill(7, 10, 10, 11, grass, top_face);
    m.fill(7, 11, 10, 13, earth, 0);
    for (const auto& [x, y] : {std::pair{5, 12}, {6, 11}, {6, 12}, {10, 11}, {10, 12}, {11, 12}})
        m.put(x, y, earth, 0);
    // The pool, its floor the ground.
    for (const int x : {14, 21})
        m.fill(x, 10, x + 1, 13, block, all_sides);
    for (int y = 10; y < 13; ++y)
        for (int x = 15; x < 21; ++x) {
            m.put(x, y, y == 10 ? water_top : water, 0, water_layer);
            m.at(x, y).cell_flags |= water_flag;
        }
    // Blocks to bump into and stand on.
    for (const auto& [x, y] : {std::pair{24, 12}, {25, 12}, {25, 11}, {27, 9}})
        m.put(x, y, block, all_sides);
    m.at(28, 11).map_code = entry_code;
    m.at(2, 11).map_code = forge_entry_code;
    // Door 2, on the way in, between the entry and the blocks, leads out to the overland; it shows
    // no door of its own.
    m.at(26, 11).map_code = 0x12;
    return m.map();
}

inline const char* const yard_room_text = R"(
room yard:
    layer demo_yard primary
    music rain
    exit right street 3
    entry 1 left
    entry 3 right
    door 2 overland 18 pic 0
)";

// The area file is written first; the yard's room is added to its end.
inline void write_slope_yard(const fs::path& data) {
    write_yard_tileset(data);
    demo_area_detail::write_map(data, "demo_yard", yard_map());
    demo_area_detail::append_room(data, yard_room_text);
}

}  // namespace slope_yard_detail

using slope_yard_detail::write_slope_yard;

}  // namespace tarvine::corvel::demo_data
