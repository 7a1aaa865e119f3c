#pragma once

// A level drawn as text, one character per 32-pixel cell, made the game's current level:
//   '.' open air, '#' solid on all four sides, '~' water, '=' solid under water,
//   '/' a slope rising to the right (its lower-right half solid),
//   '\' a slope falling to the right (its lower-left half solid),
//   'E' open air where the heroine enters through door 2 (its map code),
//   '*' open air that burns (the fire cell flag),
//   '0' to '9' open air carrying the map code of that door, where the heroine enters by it.

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "game/world/entities/game.hpp"
#include "game/world/tests/level_fixture.hpp"

namespace tarvine::corvel::testing {

// Tiles of the cells' set, 32 × 32: stone, water, and the two slopes in stone.
enum cell_tile : std::uint16_t {
    no_tile = 0,
    stone_tile = 1,
    water_tile,
    rising_tile,
    falling_tile
};

inline map_cell cell_of(char c) {
    map_cell cell;
    cell.back_layers = 4;  // drawn behind the entities
    if (c >= '0' && c <= '9') {
        cell.map_code = static_cast<std::uint8_t>(16 + (c - '0'));
        return cell;
    }
    switch (c) {
        case '.':
            break;
        case 'E':
            cell.map_code = 16 + 2;
            break;
        case '*':
            cell.cell_flags = 0x10;
            break;
        case '#':
            cell.collision = 0x0F;
            cell.layers[0] = stone_tile;
            break;
        case '~':
            cell.cell_flags = 1;
            cell.layers[0] = water_tile;
            break;
        case '=':
            cell.collision = 0x0F;
            cell.cell_flags = 1;
            cell.layers[0] = stone_tile;
            break;
        case '/':
            cell.collision = 0x10;
            cell.layers[0] = rising_tile;
            break;
        case '\\':
            cell.collision = 0x20;
            cell.layers[0] = falling_tile;
            break;
        default:
            throw std::logic_error(std::string("no such cell: ") + c);
    }
    return cell;
}

// Pixels are 0xTTRRGGBB, TT the transparency.
inline tileset_file cell_tiles() {
    constexpr std::uint32_t clear = 0xff000000, stone = 0x00707070, water = 0x80102850;
    tileset_file set;
    set.tile_width = 32;
    set.tile_height = 32;
    const auto add = [&](auto colour_at) {
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
                set.pixels.push_back(colour_at(x, y));
        const auto image = static_cast<std::uint16_t>(set.image_count());
        set.tiles.push_back({static_cast<std::uint16_t>(image - 1), {image}, 0});
    };
    add([&](int, int) { return stone; });
    add([&](int, int) { return water; });
    add([&](int x, int y) { return x + y >= 31 ? stone : clear; });
    add([&](int x, int y) { return y >= x ? stone : clear; });
    return set;
}

// `level_lines` are more level commands, such as "    wrap_h\n".
inline std::shared_ptr<const Level> cell_level(const std::vector<std::string>& rows,
                                               const std::string& level_lines = "") {
    tile_map_file map_file;
    map_file.tile_set = "cells";
    map_file.width = static_cast<std::int32_t>(rows.front().size());
    map_file.height = static_cast<std::int32_t>(rows.size());
    for (const std::string& row : rows)
        for (const char c : row)
            map_file.cells.push_back(cell_of(c));
    const auto map = std::make_shared<const TileMap>(
        map_file, std::make_shared<const TileSet>(cell_tiles(), "cells"), "cells", "cells");
    return room_of("room hall:\n    layer cells primary\n    door 2 hall 0\n" + level_lines,
                   {{"cells", map}});
}

// Empties the game and makes the drawn level current.
inline void enter_cell_level(const std::vector<std::string>& rows,
                             const std::string& level_lines = "") {
    game& state = the_game();
    state.end_game();
    state.set_current_level(cell_level(rows, level_lines));
    state.set_current_level_name("cells/hall");
}

}  // namespace tarvine::corvel::testing
