#pragma once

// Hand-made collision maps: a level whose primary map is `width` × `height` cells of 32 pixels,
// each cell clear unless listed with its collision byte and cell flags.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "game/gfx/tile_files.hpp"
#include "game/gfx/tile_map.hpp"
#include "game/world/tests/level_fixture.hpp"

namespace tarvine::corvel::testing {

struct collision_cell {
    std::int32_t x, y;
    std::uint8_t collision;
    std::uint8_t flags = 0;
};

inline std::shared_ptr<const TileMap> collision_map(std::int32_t width, std::int32_t height,
                                                    const std::vector<collision_cell>& cells) {
    tile_map_file map_file;
    map_file.tile_set = "plain";
    map_file.width = width;
    map_file.height = height;
    map_file.cells.resize(static_cast<std::size_t>(width * height));
    for (const collision_cell& c : cells) {
        map_cell& cell = map_file.cells[static_cast<std::size_t>(c.y * width + c.x)];
        cell.collision = c.collision;
        cell.cell_flags = c.flags;
    }
    return std::make_shared<const TileMap>(map_file, plain_tile_set(32), "map", "map");
}

// `level_lines` are more level commands, such as "    wrap_h\n".
inline std::shared_ptr<const Level> collision_level(std::int32_t width, std::int32_t height,
                                                    const std::vector<collision_cell>& cells,
                                                    const std::string& level_lines = "") {
    return room_of("room hall:\n    layer ground primary\n" + level_lines,
                   {{"ground", collision_map(width, height, cells)}});
}

}  // namespace tarvine::corvel::testing
