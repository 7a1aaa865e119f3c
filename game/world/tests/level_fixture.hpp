#pragma once

// Small levels built in memory: tile maps of one plain tile and rooms read from area text.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "game/gfx/tile_files.hpp"
#include "game/gfx/tile_map.hpp"
#include "game/gfx/tile_set.hpp"
#include "game/level/game_area.hpp"
#include "game/level/level.hpp"

namespace tarvine::corvel::testing {

struct coded_cell {
    std::int32_t x, y;
    std::uint8_t code;
};

// A set "plain" of one tile × tile image, tile 0.
inline std::shared_ptr<const TileSet> plain_tile_set(std::int32_t tile) {
    tileset_file set_file;
    set_file.tile_width = tile;
    set_file.tile_height = tile;
    set_file.pixels.assign(static_cast<std::size_t>(tile * tile), 0xff000000);
    set_file.tiles = {{0, {1}, 0}};
    return std::make_shared<const TileSet>(set_file, "plain");
}

// `width` × `height` cells of tile × tile pixels, all of one opaque tile, with the map codes
// given.
inline std::shared_ptr<const TileMap> plain_map(std::int32_t width, std::int32_t height,
                                                std::int32_t tile,
                                                const std::vector<coded_cell>& codes = {}) {
    tile_map_file map_file;
    map_file.tile_set = "plain";
    map_file.width = width;
    map_file.height = height;
    map_file.cells.resize(static_cast<std::size_t>(width * height));
    for (const coded_cell& c : codes)
        map_file.cells[static_cast<std::size_t>(c.y * width + c.x)].map_code = c.code;
    return std::make_shared<const TileMap>(map_file, plain_tile_set(tile), "map", "map");
}

// The room "hall" of an area file's text, over the maps of the names its layers give.
inline std::shared_ptr<const Level> room_of(
    const std::string& area_text,
    const std::map<std::string, std::shared_ptr<const TileMap>>& maps) {
    const game_area area("caves", area_text, nullptr);
    return std::make_shared<const Level>(
        area.build(*area.room("hall"), [&](const std::string& name) { return maps.at(name); }));
}

}  // namespace tarvine::corvel::testing
