#pragma once

// The demo area's forge, a room where the heroine's hazards and ways out can be tried: a burning
// pit in the floor, a door back to the yard's far end and a right edge that leads into the yard
// at its near end, by its wall, where a key still held walks her on into the yard. Its tile set
// "ember", its tile map "demo_ember", and its room, added to the end of "areas/demo.txt".

#include <cstdint>
#include <string>
#include <vector>

#include "game/gfx/tile_files.hpp"
#include "tools/demo_data/canvas.hpp"
#include "tools/demo_data/demo_area.hpp"
#include "tools/demo_data/files.hpp"

namespace tarvine::corvel::demo_data {

namespace ember_detail {

using tarvine::corvel::map_cell;
using tarvine::corvel::tile_map_file;

constexpr int cell = 32;

enum ember_tile : std::uint16_t { soot, floor, brick, flames, door_top, door_bottom };

constexpr std::uint8_t top_face = 0x01;
constexpr std::uint8_t all_sides = 0x0F;
constexpr std::uint8_t fire_flag = 0x10;

inline canvas soot_wall() {
    canvas c(cell, cell);
    c.fill_rect(0, 0, cell, cell, rgb(46, 36, 40));
    for (int y = 7; y < cell; y += 16)
        c.fill_rect(0, y, cell, 1, rgb(36, 28, 32));
    return c;
}

inline canvas stone_floor() {
    canvas c(cell, cell);
    c.fill_rect(0, 0, cell, cell, rgb(96, 90, 84));
    c.fill_rect(0, 0, cell, 3, rgb(140, 132, 120));
    c.fill_rect(15, 3, 1, cell - 3, rgb(70, 66, 62));
    return c;
}

inline canvas brick_block() {
    canvas c(cell, cell);
    c.fill_rect(0, 0, cell, cell, rgb(150, 70, 50));
    for (int row = 0; row < 4; ++row) {
        c.fill_rect(0, row * 8, cell, 1, rgb(90, 50, 40));
        c.fill_rect((row % 2) * 16 + 7, row * 8, 1, 8, rgb(90, 50, 40));
    }
    return c;
}

// Flames licking up from the bottom of the cell; `step` 0 to 3 moves them.
inline canvas flame_image(int step) {
    canvas c(cell, cell);
    for (int tongue = 0; tongue < 4; ++tongue) {
        const int x = 2 + tongue * 8;
        const int height = 12 + ((tongue + step) % 4) * 4;
        c.fill_ellipse(x, cell - height, 7, height + 4, rgb(230, 90, 20));
        c.fill_ellipse(x + 2, cell - height / 2, 3, height / 2 + 2, rgb(255, 210, 60));
    }
    return c;
}

inline canvas door_half(bool top) {
    canvas c(cell, cell);
    c.fill_rect(2, top ? 2 : 0, cell - 4, top ? cell - 2 : cell, rgb(110, 70, 36));
    c.outline_rect(2, top ? 2 : -2, cell - 4, top ? cell : cell + 2, rgb(60, 36, 20), 2);
    for (int x = 10; x < cell - 4; x += 8)
        c.fill_rect(x, top ? 4 : 0, 1, cell - 4, rgb(80, 50, 26));
    if (!top)
        c.fill_rect(22, 4, 4, 4, rgb(220, 190, 80));  // the handle
    return c;
}

inline void write_ember_tileset(const fs::path& data) {
    tileset_builder set(cell, cell);
    set.add_tile(soot, soot_wall());
    set.add_tile(floor, stone_floor());
    set.add_tile(brick, brick_block());
    std::vector<std::uint16_t> frames;
    for (int step = 0; step < 4; ++step) {
        const std::uint16_t image = set.add_image(flame_image(step));
        for (int repeat = 0; repeat < 3; ++repeat)
            frames.push_back(image);
    }
    set.add_tile(flames, frames);
    set.add_tile(door_top, door_half(true));
    set.add_tile(door_bottom, door_half(false));
    set.write(data, "ember");
}

// 20 × 15 cells. Floor at row 13 with a burning pit at column 9; a brick wall at the left; the
// door to the yard at column 15 (its code in row 11, where a standing heroine's position is);
// she arrives by entry 1 at column 3 or by the door.
inline tile_map_file ember_map() {
    tile_map_file m;
    m.tile_set = "ember";
    m.width = 20;
    m.height = 15;
    m.cells.resize(static_cast<std::size_t>(m.width * m.height));
    const auto at = [&](int x, int y) -> map_cell& {
        return m.cells[static_cast<std::size_t>(y * m.width + x)];
    };
    for (map_cell& c : m.cells) {
        c.layers[0] = soot + 1;
        c.back_layers = 2;
    }
    for (int x = 0; x < m.width; ++x) {
        at(x, 13).layers[1] = floor + 1;
        at(x, 13).collision = top_face;
        at(x, 14).layers[1] = floor + 1;
    }
    for (int y = 0; y < 13; ++y) {
        at(0, y).layers[1] = brick + 1;
        at(0, y).collision = all_sides;
    }
    at(9, 12).layers[2] = flames + 1;  // in front of her
    at(9, 12).cell_flags = fire_flag;
    at(15, 11).layers[1] = door_top + 1;
    at(15, 12).layers[1] = door_bottom + 1;
    at(15, 11).map_code = 16;
    at(3, 11).map_code = 17;
    return m;
}

inline const char* const ember_room_text = R"(
room ember:
    layer demo_ember primary
    door 0 yard 1
    exit right yard 3
    entry 0 left
    entry 1 right
)";

}  // namespace ember_detail

// After the area file is written; the forge's room goes at its end.
inline void write_ember_room(const fs::path& data) {
    ember_detail::write_ember_tileset(data);
    demo_area_detail::write_map(data, "demo_ember", ember_detail::ember_map());
    demo_area_detail::append_room(data, ember_detail::ember_room_text);
}

}  // namespace tarvine::corvel::demo_data
