// Feeds arbitrary bytes to the tile-set and tile-map readers, as a damaged or hostile archive
// would: the first byte picks the kind (even a set, odd a map), the rest is the file. What reads
// is built, drawn once into a small bitmap canvas and queried; a map is built over a fixed set
// made by the writer, whatever set its file names. The readers must refuse bad sizes before
// they allocate, so run it with a small memory limit:
//
//   fuzz_tile_files -max_total_time=60 -malloc_limit_mb=64 -close_fd_mask=2 CORPUS
//       game/gfx/fuzz/seeds

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

#include "game/gfx/display.hpp"
#include "game/gfx/tile_files.hpp"
#include "game/gfx/tile_map.hpp"
#include "game/gfx/tile_set.hpp"
#include "tarvine/core/error.hpp"
#include "tarvine/glimmora/bitmap.hpp"
#include "tarvine/glimmora/render_context.hpp"

namespace {

using namespace tarvine::corvel;

// 16 by 16 pixel images: a map covers the canvas with at most 41 × 31 cells.
const std::shared_ptr<const TileSet>& fixed_set() {
    static const std::shared_ptr<const TileSet> set = [] {
        tileset_file f;
        f.tile_width = 16;
        f.tile_height = 16;
        for (std::uint32_t i = 0; i < 3 * 256; ++i)
            f.pixels.push_back(i % 7 == 0 ? 0xff000000 : 0x00102030 * (i / 256 + 1));
        f.tiles = {{0, {0x0001}, 0},
                   {1, {0x2002, 0x8003}, 0},
                   {2, {0xe001}, 0},
                   {3, {}, 0},
                   {5, {0x0000, 0x4003}, 0}};
        return std::make_shared<const TileSet>(read_tileset_file(write_tileset_file(f), "fixed"),
                                               "fixed");
    }();
    return set;
}

// The canvas lies over a bitmap smaller than it: draws run whole and are clipped.
void use_small_target() {
    static tarvine::glimmora::bitmap target(64, 48);
    static const bool ready =
        (display::set_contexts(tarvine::glimmora::render_context(target)), true);
    (void)ready;
}

void use_set(const std::string& bytes) {
    const auto set = std::make_shared<const TileSet>(read_tileset_file(bytes, "fuzz"), "fuzz");
    const std::int32_t flags = static_cast<std::int32_t>(bytes.size() * 0x9e3779b9u) & 0xfff;
    for (std::int32_t image = 0; image <= set->image_count() && image < 32; ++image) {
        set->draw_image(image - 2, 3, image, flags);
        set->pixel_opacity(image, image % 3, image % 5);
    }
    for (std::int32_t n = -1; n <= set->tile_slots() && n < 32; ++n) {
        try {
            const std::shared_ptr<const Tile> tile = set->get_tile(n);
            tile->draw_subpixel(n * 37, -n * 11, n, flags ^ n);
            tile->draw_part(5, 5, -n, flags, 1, 1, 3, 2);
            tile->pixel_opacity(n % 4, 0, n);
        } catch (const std::out_of_range&) {
        }
    }
}

void use_map(const std::string& bytes) {
    const tile_map_file file = read_tile_map_file(bytes, "fuzz");
    const TileMap map(file, fixed_set(), file.tile_set, "fuzz");
    const std::int32_t view = static_cast<std::int32_t>(bytes.size()) * -97;
    for (const int mode : {0, 1, 2 | 4, 8})
        map.draw_subpixel(view, view / 3, mode, mode);
    for (std::int32_t y = -1; y <= map.height() && y < 8; ++y)
        for (std::int32_t x = -1; x <= map.width() && x < 8; ++x)
            map.get_collision(x, y), map.get_map_code(x, y), map.get_cell_flags(x, y);
    map.pixel_width();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    use_small_target();
    const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    try {
        if (data[0] % 2 == 0)
            use_set(bytes);
        else
            use_map(bytes);
    } catch (const tarvine::parse_error&) {
        // A refused file is the expected outcome for most inputs.
    }
    return 0;
}
