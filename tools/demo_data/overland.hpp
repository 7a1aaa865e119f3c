#pragma once

// The demo area's overland map, a room of its own ("overland"): meadows between a border of
// cliffs, a lake that only the boat crosses, a ring of mountains around a tower that only the
// dragon reaches, and the way back into the area's rooms. Its tile set "overland", the figure's
// sets "overland_ondrel" (tiles 0-5: right, down and up, each standing and stepping),
// "overland_boat" (tile 4 the empty boat, 0-5 otherwise the figure sailing right, down and up)
// and "overland_dragon" (tile 0 the figure on the dragon), the tile map "demo_overland" and its
// room, added to "areas/demo.txt" after the area's other rooms. The yard's door 2, between its
// entry and its stone blocks, leads here.

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <stdexcept>
#include <string>

#include "game/gfx/tile_files.hpp"
#include "tools/demo_data/canvas.hpp"
#include "tools/demo_data/demo_area.hpp"
#include "tools/demo_data/files.hpp"

namespace tarvine::corvel::demo_data {

namespace overland_detail {

using tarvine::corvel::map_cell;
using tarvine::corvel::tile_map_file;

constexpr int cell = 32;

enum overland_tile : std::uint16_t { meadow, lake, mountain, cliff, town, tower, gate };

// What the figure makes of a cell: land 0-12, water 13, the dragon's only 14, impassable 15.
constexpr std::uint8_t lake_code = 13;
constexpr std::uint8_t mountain_code = 14;
constexpr std::uint8_t cliff_code = 15;
// Where one arrives from the yard's door 2 (entry 18 = 0x12), and the transfer points.
constexpr std::uint8_t arrival_code = 0x12;
constexpr std::uint8_t yard_way_code = 0x40;
constexpr std::uint8_t street_way_code = 0x41;
constexpr std::uint8_t tower_way_code = 0x42;

inline canvas overland_meadow() {
    canvas c(cell, cell);
    c.fill_rect(0, 0, cell, cell, rgb(96, 160, 72));
    for (int i = 0; i < 6; ++i)
        c.fill_rect((i * 13) % 29 + 1, (i * 7) % 27 + 2, 2, 3, rgb(70, 130, 52));
    return c;
}

inline canvas overland_lake() {
    canvas c(cell, cell);
    c.fill_rect(0, 0, cell, cell, rgb(48, 96, 192));
    for (int i = 0; i < 3; ++i)
        c.fill_rect(4 + i * 9, 6 + i * 10, 8, 2, rgb(140, 180, 240));
    return c;
}

inline canvas overland_mountain() {
    canvas c(cell, cell);
    c.fill_rect(0, 0, cell, cell, rgb(96, 160, 72));
    for (int y = 4; y < cell; ++y) {
        const int half = (y - 4) * 15 / 27;
        c.fill_rect(16 - half, y, 2 * half + 1, 1, rgb(130, 116, 104));
        c.fill_rect(16, y, half + 1, 1, rgb(104, 92, 82));  // the shaded side
    }
    for (int y = 4; y < 11; ++y) {
        const int half = (y - 4) * 15 / 27;
        c.fill_rect(16 - half, y, 2 * half + 1, 1, rgb(240, 240, 248));  // snow
    }
    return c;
}

inline canvas overland_cliff() {
    canvas c(cell, cell);
    c.fill_rect(0, 0, cell, cell, rgb(70, 62, 58));
    c.line(3, 8, 14, 3, rgb(40, 34, 32), 2);
    c.line(16, 28, 29, 18, rgb(40, 34, 32), 2);
    c.line(5, 22, 11, 30, rgb(100, 92, 86), 1);
    return c;
}

inline canvas overland_town() {
    canvas c = overland_meadow();
    c.fill_rect(6, 14, 20, 14, rgb(220, 200, 160));
    for (int i = 0; i < 11; ++i)
        c.fill_rect(5 + i, 14 - i, 22 - 2 * i, 1, rgb(170, 50, 40));  // the roof
    c.fill_rect(14, 20, 5, 8, rgb(100, 60, 30));
    return c;
}

inline canvas overland_tower() {
    canvas c(cell, cell);
    c.fill_rect(0, 0, cell, cell, rgb(130, 116, 104));
    c.fill_rect(10, 6, 12, 24, rgb(190, 180, 200));
    for (int x = 10; x < 22; x += 4)
        c.fill_rect(x, 3, 2, 3, rgb(190, 180, 200));
    c.fill_rect(14, 20, 4, 10, rgb(60, 40, 70));
    c.fill_rect(15, 10, 2, 4, rgb(250, 220, 90));
    return c;
}

// A gap in the hedge with a signpost: the way back to the yard.
inline canvas overland_gate() {
    canvas c = overland_meadow();
    c.fill_rect(0, 12, cell, 8, rgb(190, 160, 100));
    c.fill_rect(20, 4, 2, 16, rgb(110, 80, 50));
    c.fill_rect(14, 5, 14, 5, rgb(200, 170, 110));
    return c;
}

inline void write_overland_tileset(const fs::path& data) {
    tileset_builder set(cell, cell);
    set.add_tile(meadow, overland_meadow());
    set.add_tile(lake, overland_lake());
    set.add_tile(mountain, overland_mountain());
    set.add_tile(cliff, overland_cliff());
    set.add_tile(town, overland_town());
    set.add_tile(tower, overland_tower());
    set.add_tile(gate, overland_gate());
    set.write(data, "overland");
}

// The figure, 32 × 32 with its feet at the bottom: facing 0 right, 1 down, 2 up; `step` puts
// one foot forward.
inline canvas overland_figure(int facing, bool step) {
    canvas c(cell, cell);
    const std::uint32_t hair = rgb(120, 70, 30), skin = rgb(240, 200, 160),
                        dress = rgb(150, 60, 170), shoe = rgb(50, 40, 40);
    c.fill_rect(11, 13, 10, 11, dress);
    c.fill_rect(9, 20, 14, 5, dress);
    c.fill_ellipse(11, 3, 10, 10, skin);
    if (facing == 0) {
        c.fill_ellipse(10, 2, 8, 10, hair);  // hair at the back of the head
        c.fill_rect(18, 7, 2, 2, rgb(30, 30, 60));
        c.fill_rect(step ? 10 : 13, 25, 3, 5, shoe);
        c.fill_rect(step ? 19 : 16, 25, 3, 5, shoe);
    } else {
        c.fill_rect(11, 2, 10, facing == 2 ? 10 : 4, hair);
        if (facing == 1) {
            c.fill_rect(13, 7, 2, 2, rgb(30, 30, 60));
            c.fill_rect(17, 7, 2, 2, rgb(30, 30, 60));
        }
        c.fill_rect(12, step ? 24 : 25, 3, step ? 4 : 5, shoe);
        c.fill_rect(17, 25, 3, 5, shoe);
    }
    return c;
}

inline void write_figure_tileset(const fs::path& data) {
    tileset_builder set(cell, cell);
    for (std::uint16_t t = 0; t < 6; ++t)
        set.add_tile(t, overland_figure(t / 2, t % 2 == 1));
    set.write(data, "overland_ondrel");
}

// A wooden boat seen from above; sailing, the figure sits in it, facing 0 right, 1 down, 2 up,
// with a wake behind.
inline canvas overland_boat(int facing, bool sailing) {
    canvas c(cell, cell);
    const std::uint32_t wood = rgb(150, 100, 50), rim = rgb(100, 64, 30);
    const bool across = facing == 0;
    if (across) {
        c.fill_ellipse(3, 10, 26, 14, rim);
        c.fill_ellipse(5, 12, 22, 10, wood);
    } else {
        c.fill_ellipse(9, 3, 14, 26, rim);
        c.fill_ellipse(11, 5, 10, 22, wood);
    }
    if (!sailing)
        return c;
    if (across)
        c.fill_rect(0, 16, 4, 2, rgb(230, 240, 255));
    else
        c.fill_rect(15, facing == 1 ? 0 : 29, 2, 3, rgb(230, 240, 255));
    c.fill_ellipse(11, 9, 10, 10, rgb(150, 60, 170));
    c.fill_ellipse(12, 8, 8, 8, facing == 1 ? rgb(240, 200, 160) : rgb(120, 70, 30));
    return c;
}

inline void write_boat_tileset(const fs::path& data) {
    tileset_builder set(cell, cell);
    for (std::uint16_t t = 0; t < 6; ++t)
        set.add_tile(t, t == 4 ? overland_boat(1, false) : overland_boat(t / 2, t % 2 == 1));
    set.write(data, "overland_boat");
}

// The dragon in flight with the figure on its back.
inline canvas overland_dragon_rider() {
    canvas c(cell, cell);
    const std::uint32_t scales = rgb(40, 170, 60), wing = rgb(30, 120, 50);
    c.fill_rect(2, 10, 12, 8, wing);
    c.fill_rect(18, 10, 12, 8, wing);
    c.fill_ellipse(10, 4, 12, 24, scales);
    c.fill_ellipse(12, 0, 8, 7, scales);
    c.fill_rect(15, 26, 2, 6, scales);
    c.fill_ellipse(12, 11, 8, 8, rgb(150, 60, 170));
    c.fill_ellipse(13, 11, 6, 5, rgb(120, 70, 30));
    return c;
}

inline void write_dragon_tileset(const fs::path& data) {
    tileset_builder set(cell, cell);
    set.add_tile(0, overland_dragon_rider());
    set.write(data, "overland_dragon");
}

// What each mark of the rows below stands for: its tile and its map code.
struct overland_mark {
    char mark;
    overland_tile tile;
    std::uint8_t code;
};
inline constexpr overland_mark overland_marks[] = {
    {'.', meadow, 0},
    {'#', cliff, cliff_code},
    {'~', lake, lake_code},
    {'^', mountain, mountain_code},
    {'S', town, street_way_code},
    {'T', tower, tower_way_code},
    {'Y', gate, yard_way_code},
    {'A', meadow, arrival_code},
};

// 20 × 15 cells, one screen:
//   '#' cliff, '.' meadow, '~' lake, '^' mountain, 'Y' the way to the yard, 'S' the town of
//   the street, 'T' the tower (a flying transfer point to the forge), 'A' the arrival cell.
inline const char* const overland_rows[] = {
    "####################", "#..................#", "#.S.....~~~~~......#", "#.......~~~~~..^^^.#",
    "#.......~~~~~..^T^.#", "#.......~~~~~..^^^.#", "#......~~~~~~......#", "#......~~~~~~~.....#",
    "#.......~~~~~~.....#", "#........~~~~......#", "#..................#", "#..A...............#",
    "#.Y................#", "#..................#", "####################",
};

inline tile_map_file overland_map() {
    tile_map_file m;
    m.tile_set = "overland";
    m.width = 20;
    m.height = 15;
    m.cells.resize(static_cast<std::size_t>(m.width * m.height));
    for (int y = 0; y < m.height; ++y)
        for (int x = 0; x < m.width; ++x) {
            map_cell& c = m.cells[static_cast<std::size_t>(y * m.width + x)];
            const auto* kind =
                std::find_if(std::begin(overland_marks), std::end(overland_marks),
                             [&](const overland_mark& k) { return k.mark == overland_rows[y][x]; });
            if (kind == std::end(overland_marks))
                throw std::logic_error("no such overland mark");
            c.back_layers = 1;
            c.layers[0] = static_cast<std::uint16_t>(kind->tile + 1);
            c.map_code = kind->code;
        }
    return m;
}

// The boat starts on the lake's western shore and the dragon by the mountains; once left
// elsewhere, they wait where the game variables say. The transfer points lie where the
// map's codes put them.
inline const char* const overland_room_text = R"(
room overland:
    layer demo_overland primary
    overland
    on entry:
        if $boat_x == 0:
            $boat_x = 7 * 32 + 16
            $boat_y = 6 * 32 + 16
        if $dragon_x == 0:
            $dragon_x = 14 * 32 + 16
            $dragon_y = 4 * 32 + 16
        create_boat($boat_x, $boat_y)
        create_dragon($dragon_x, $dragon_y)

# The overland's ways back: the yard's far end, the street, and the forge for the dragon.
on map_code 0x40:
    create_transfer_point(x, y, flag_id, "demo/yard", 1)
    return 0
on map_code 0x41:
    create_transfer_point(x, y, flag_id, "demo/street", 2)
    return 0
on map_code 0x42:
    create_flying_transfer_point(x, y, flag_id, "demo/ember", 1)
    return 0
)";

}  // namespace overland_detail

// After the area file is written; the overland's room goes at its end.
inline void write_overland(const fs::path& data) {
    using namespace overland_detail;
    write_overland_tileset(data);
    write_figure_tileset(data);
    write_boat_tileset(data);
    write_dragon_tileset(data);
    demo_area_detail::write_map(data, "demo_overland", overland_map());
    demo_area_detail::append_room(data, overland_room_text);
}

}  // namespace tarvine::corvel::demo_data
