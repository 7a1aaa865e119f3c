/*
 * Builds a title image, a striped tileset and a map in memory, which the constructor writes as
 * files in a scratch directory. Mounting is a separate step that adds that directory to the global
 * archive. The settings text is only returned, never written here.
 */
#include "game/state/tests/title_fixtures.hpp"

#include <cstdint>

#include "game/gfx/tile_files.hpp"
#include "tarvine/fs/compound_archive.hpp"

namespace tarvine::corvel::testing {

namespace {

tileset_file title_picture() {
    tileset_file f;
    f.tile_width = 96;
    f.tile_height = 24;
    // Row by row; 94 and 22 are the sizes less the two-pixel border, so they must change with
    // them.
    for (int y = 0; y < f.tile_height; ++y)
        for (int x = 0; x < f.tile_width; ++x)
            f.pixels.push_back(x < 2 || y < 2 || x >= 94 || y >= 22 ? 0x00ffffff : 0xff000000);
    f.tiles = {{0, {1}, 0}};
    return f;
}

tileset_file cave() {
    tileset_file f;
    f.tile_width = 32;
    f.tile_height = 32;
    // All 1024 pixels of the dark tile come before those of the light one.
    for (const std::uint32_t shade : {0x00202850u, 0x00406090u})
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
                f.pixels.push_back(x % 8 < 4 ? shade : 0x00101010);
    f.tiles = {{0, {1}, 0}, {1, {2}, 0}};
    return f;
}

tile_map_file cave_map() {
    tile_map_file f;
    f.tile_set = "cave";
    f.width = 25;
    f.height = 15;
    for (int y = 0; y < f.height; ++y)
        for (int x = 0; x < f.width; ++x) {
            map_cell c;
            // Gives diagonal stripes: cells (0,0), (2,1) and (1,2) get 2, while (1,0) gets 1.
            c.layers[0] = static_cast<std::uint16_t>((x + y) % 3 == 0 ? 2 : 1);
            f.cells.push_back(c);
        }
    return f;
}

}  // namespace

title_fixtures::title_fixtures() {
    using tarvine::testing::spill;
    spill(dir_.path() / "version.txt", "9.8.7-test\n");
    spill(dir_.path() / "tilesets/title.corvel_tileset", write_tileset_file(title_picture()));
    spill(dir_.path() / "tilesets/cave.corvel_tileset", write_tileset_file(cave()));
    spill(dir_.path() / "maps/drow_cavern1.corvel_map", write_tile_map_file(cave_map()));
}

void title_fixtures::mount() const {
    fs::global_compound_archive().add_dir_archive(dir_.str());
}

std::string title_fixtures::quiet_config() {
    return "[audio]\neffects=off\nmusic=off\n\n";
}

}  // namespace tarvine::corvel::testing
