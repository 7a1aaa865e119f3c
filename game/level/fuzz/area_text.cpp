// Feeds arbitrary text to the reader of area files, as a damaged data archive would: every error
// must be logged and skipped, never thrown or crashed on, and every room must build a level
// whose records stay in their ranges. Imports name the area itself or one other, so that both a
// refused cycle and a copied import are reached.
//
//   fuzz_area_text -max_total_time=60 -close_fd_mask=2 CORPUS game/level/fuzz/seeds

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "game/gfx/tile_files.hpp"
#include "game/gfx/tile_map.hpp"
#include "game/gfx/tile_set.hpp"
#include "game/level/game_area.hpp"
#include "game/script/parse_error.hpp"

namespace {

using namespace tarvine::corvel;

// 3 × 2 cells that carry door codes (0x13 twice) and a spawn code.
std::shared_ptr<const TileMap> fixed_map(const std::string& name) {
    static const auto set = [] {
        tileset_file f;
        f.tile_width = 1;
        f.tile_height = 1;
        f.pixels = {0x00ff0000};
        f.tiles = {{0, {1}, 0}};
        return std::make_shared<const TileSet>(f, "one");
    }();
    tile_map_file f;
    f.tile_set = "one";
    f.width = 3;
    f.height = 2;
    for (const std::uint8_t code : {0x10, 0x13, 0x20, 0x13, 0x1f, 0})
        f.cells.push_back({{1, 0, 0, 0}, code, 0, 0, 0});
    return std::make_shared<const TileMap>(f, set, name, name);
}

void check(const Level& level) {
    for (const level_door& door : level.doors())
        if (door.cell_x < -1 || door.cell_x >= 3 || door.cell_y < -2 || door.cell_y >= 2)
            std::abort();
    if (level.flags() > (Level::overland | Level::wrap_h | Level::wrap_v))
        std::abort();
    for (const auto* layers : {&level.background_layers(), &level.foreground_layers()})
        for (const level_layer& layer : *layers)
            if (!layer.map || static_cast<std::int32_t>(layer.kind) < 0 ||
                static_cast<std::int32_t>(layer.kind) > 3)
                std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto other = std::make_shared<const game_area>(
        "other", "on map_code 40:\n    return x\n",
        [](const std::string&, const token& at) -> std::shared_ptr<const game_area> {
            throw parse_error(at, "no import");
        });
    const game_area area("fuzz", text, [&](const std::string& name, const token& at) {
        if (name != "other")
            throw parse_error(at, "Cyclic area import: '" + name + "'");
        return other;
    });
    for (const std::string& room : area.room_names())
        check(area.build(*area.room(room), fixed_map));
    return 0;
}
