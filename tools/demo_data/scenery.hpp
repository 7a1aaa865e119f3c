#pragma once

// The title picture and the cave the title scrolls behind it: tile sets "title" and "cavern",
// tile map "drow_cavern1".

#include <cstdint>
#include <string>
#include <vector>

#include "game/gfx/canvas.hpp"
#include "game/gfx/tile_files.hpp"
#include "tools/demo_data/canvas.hpp"
#include "tools/demo_data/files.hpp"

namespace tarvine::corvel::demo_data {

namespace scenery_detail {

using tarvine::corvel::map_cell;
using tarvine::corvel::tile_map_file;

// The title over a translucent band, everything else clear so the cave scrolls behind it; the
// picture covers the canvas.
inline canvas title_picture() {
    canvas c(canvas_width, canvas_height);
    const std::uint32_t band = with_opacity(rgb(10, 6, 24), 150);
    const std::uint32_t gold = rgb(255, 204, 64);
    c.fill_rect(0, 88, canvas_width, 150, band);
    c.fill_rect(0, 86, canvas_width, 2, gold);
    c.fill_rect(0, 238, canvas_width, 2, gold);
    // A drop shadow, then the letters with a dark red outline.
    c.outlined_text(canvas_width / 2 + 5, 110 + 5, "HARROWMERE", with_opacity(rgb(0, 0, 0), 160),
                    with_opacity(rgb(0, 0, 0), 160), 7, 3);
    c.outlined_text(canvas_width / 2, 110, "HARROWMERE", gold, rgb(120, 20, 10), 7, 3);
    // A lighter upper half of each letter, as polished metal.
    for (int y = 110; y < 110 + 3 * 7; ++y)
        for (int x = 0; x < canvas_width; ++x)
            if (c.at(x, y) == gold)
                c.plot(x, y, with_opacity(rgb(255, 255, 200), 90));
    c.outlined_text(canvas_width / 2, 190, "THE DEEP CAVERNS", rgb(170, 210, 255), rgb(20, 30, 80),
                    2, 2);
    c.outlined_text(canvas_width / 2, 440, "DEMO DATA", with_opacity(rgb(220, 220, 220), 200),
                    with_opacity(rgb(0, 0, 0), 200), 1, 1);
    return c;
}

inline void write_title(const fs::path& data) {
    tileset_builder set(canvas_width, canvas_height);
    set.add_tile(0, title_picture());
    set.write(data, "title");
}

constexpr int cave_tile = 32;
constexpr std::uint32_t rock = rgb(110, 104, 98);
constexpr std::uint32_t rock_dark = rgb(70, 66, 62);

// Tile numbers of the cavern set.
enum cavern_tile : std::uint16_t {
    wall,
    solid_rock,
    floor_top,
    ceiling_under,
    rock_left,
    rock_right,
    crystal,
    torch,
    mushroom,
    first_marker,  // ten plaques with the digits 0 to 9
};

// Grey stone with a fixed scatter of darker specks.
inline void draw_rock(canvas& c, int seed) {
    c.fill_rect(0, 0, cave_tile, cave_tile, rock);
    std::uint32_t state = 0x9e3779b9u * static_cast<std::uint32_t>(seed + 1);
    for (int i = 0; i < 24; ++i) {
        state = state * 1664525u + 1013904223u;
        const int x = static_cast<int>(state >> 27);
        const int y = static_cast<int>((state >> 22) & 31);
        c.fill_rect(x, y, 2, 2, rock_dark);
    }
}

inline canvas cave_wall() {
    canvas c(cave_tile, cave_tile);
    c.fill_rect(0, 0, cave_tile, cave_tile, rgb(58, 40, 54));
    // Bricks of 16 × 8, every other row shifted by half a brick.
    for (int row = 0; row < 4; ++row) {
        c.fill_rect(0, row * 8, cave_tile, 1, rgb(36, 24, 34));
        const int shift = row % 2 == 0 ? 0 : 8;
        for (int x = shift; x < cave_tile; x += 16)
            c.fill_rect(x, row * 8, 1, 8, rgb(36, 24, 34));
    }
    return c;
}

inline canvas cave_rock(cavern_tile kind) {
    canvas c(cave_tile, cave_tile);
    if (kind == ceiling_under) {
        // The underside of the ceiling: stone above, stalactites hanging into the cave.
        c.fill_rect(0, 0, cave_tile, 10, rock);
        for (int x = 0; x < cave_tile; ++x) {
            const int reach = 10 + (x % 11 < 6 ? (x % 11) * 3 : (10 - x % 11) * 3);
            c.fill_rect(x, 10, 1, reach - 10, rock_dark);
        }
        return c;
    }
    draw_rock(c, kind);
    if (kind == floor_top) {
        c.fill_rect(0, 0, cave_tile, 5, rgb(60, 160, 60));
        c.fill_rect(0, 5, cave_tile, 2, rgb(30, 100, 30));
    } else if (kind == rock_left) {
        c.fill_rect(0, 0, 3, cave_tile, rgb(170, 164, 150));
    } else if (kind == rock_right) {
        c.fill_rect(cave_tile - 3, 0, 3, cave_tile, rgb(40, 36, 34));
    }
    c.outline_rect(0, 0, cave_tile, cave_tile, with_opacity(rgb(0, 0, 0), 60));
    return c;
}

// A cyan crystal; the second frame glints.
inline canvas cave_crystal(bool glint) {
    canvas c(cave_tile, cave_tile);
    const std::uint32_t body = rgb(40, 200, 220);
    for (int y = 8; y < cave_tile; ++y) {
        const int half = (y - 8) / 3 + 1;
        c.fill_rect(16 - half, y, 2 * half, 1, body);
    }
    c.line(16, 9, 16, 31, rgb(180, 250, 255));
    if (glint) {
        c.line(10, 12, 22, 12, rgb(255, 255, 255));
        c.line(16, 6, 16, 18, rgb(255, 255, 255));
    }
    return c;
}

// A torch on its bracket; the flame flickers through four frames.
inline canvas cave_torch(int frame) {
    canvas c(cave_tile, cave_tile);
    c.fill_rect(14, 16, 4, 14, rgb(110, 70, 30));
    c.fill_rect(10, 16, 12, 3, rgb(80, 80, 90));
    const int lean = frame % 2 == 0 ? -1 : 1;
    const int tall = 10 + frame;
    c.fill_ellipse(11 + lean, 15 - tall, 10, tall + 2, rgb(255, 140, 0));
    c.fill_ellipse(13 + lean, 15 - tall + 4, 6, tall - 3, rgb(255, 240, 120));
    return c;
}

inline canvas cave_mushroom() {
    canvas c(cave_tile, cave_tile);
    c.fill_rect(13, 18, 6, 14, rgb(240, 230, 210));
    c.fill_ellipse(4, 8, 24, 14, rgb(210, 30, 40));
    for (const int x : {9, 16, 22})
        c.fill_ellipse(x - 2, 11, 4, 4, rgb(255, 255, 255));
    return c;
}

// A yellow plaque with a digit, so that a picture of the scrolled map shows where it is.
inline canvas cave_marker(int digit) {
    canvas c(cave_tile, cave_tile);
    c.fill_rect(4, 4, 24, 24, rgb(240, 200, 40));
    c.outline_rect(4, 4, 24, 24, rgb(60, 40, 0), 2);
    c.text(8, 8, std::string(1, static_cast<char>('0' + digit)), rgb(20, 20, 20), 2);
    return c;
}

inline void write_cavern_tileset(const fs::path& data) {
    tileset_builder set(cave_tile, cave_tile);
    set.add_tile(wall, cave_wall());
    for (const cavern_tile kind : {solid_rock, floor_top, ceiling_under, rock_left, rock_right})
        set.add_tile(kind, cave_rock(kind));
    const std::uint16_t still = set.add_image(cave_crystal(false));
    const std::uint16_t glint = set.add_image(cave_crystal(true));
    set.add_tile(crystal, {still, still, still, still, still, still, glint, glint});
    std::vector<std::uint16_t> flames;
    for (int frame = 0; frame < 4; ++frame)
        flames.push_back(set.add_image(cave_torch(frame)));
    set.add_tile(torch, flames);
    set.add_tile(mushroom, cave_mushroom());
    for (int digit = 0; digit < 10; ++digit)
        set.add_tile(static_cast<std::uint16_t>(first_marker + digit), cave_marker(digit));
    set.write(data, "cavern");
}

// 40 × 15 cells, 1280 × 480 pixels: ceiling and floor run across so the map wraps seamlessly
// when the title scrolls it; a pillar, two ledges and decorations break it up, and a plaque
// every fourth column counts 0 to 9.
inline tile_map_file cavern_map() {
    tile_map_file map;
    map.tile_set = "cavern";
    map.width = 40;
    map.height = 15;
    map.cells.resize(static_cast<std::size_t>(map.width * map.height));
    const auto word = [](cavern_tile t) { return static_cast<std::uint16_t>(t + 1); };
    const auto cell = [&](int x, int y) -> map_cell& {
        return map.cells[static_cast<std::size_t>(y * map.width + x)];
    };
    const auto solid = [&](int x, int y, cavern_tile t) {
        cell(x, y).layers[0] = word(t);
        cell(x, y).collision = 1;
    };
    const auto decorate = [&](int x, int y, int layer, cavern_tile t) {
        cell(x, y).layers[static_cast<std::size_t>(layer)] = word(t);
    };
    for (int y = 0; y < map.height; ++y)
        for (int x = 0; x < map.width; ++x) {
            cell(x, y).layers[0] = word(wall);
            cell(x, y).back_layers = 2;  // decorations on layer 2 stand before the entities
        }
    for (int x = 0; x < map.width; ++x) {
        solid(x, 0, solid_rock);
        decorate(x, 1, 1, ceiling_under);
        solid(x, 13, floor_top);
        solid(x, 14, solid_rock);
    }
    for (int y = 2; y < 13; ++y) {
        solid(24, y, rock_left);
        solid(25, y, rock_right);
    }
    for (int x = 8; x < 13; ++x) {
        solid(x, 9, floor_top);
        decorate(x, 10, 1, ceiling_under);
    }
    for (int x = 30; x < 36; ++x) {
        solid(x, 7, floor_top);
        decorate(x, 8, 1, ceiling_under);
    }
    for (const int x : {2, 14, 20, 30})
        decorate(x, 5, 1, torch);
    for (const int x : {5, 17, 33, 38})
        decorate(x, 12, 2, crystal);
    for (const int x : {10, 28})
        decorate(x, 12, 2, mushroom);
    decorate(32, 6, 2, mushroom);
    for (int x = 0; x < map.width; x += 4)
        decorate(x, 3, 2, static_cast<cavern_tile>(first_marker + x / 4));
    return map;
}

inline void write_cavern(const fs::path& data) {
    write_cavern_tileset(data);
    write_file(data / "maps" / "drow_cavern1.corvel_map",
               tarvine::corvel::write_tile_map_file(cavern_map()));
}

}  // namespace scenery_detail

using scenery_detail::write_cavern;
using scenery_detail::write_title;

}  // namespace tarvine::corvel::demo_data
