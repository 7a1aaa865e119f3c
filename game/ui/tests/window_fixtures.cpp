/*
 * Builds two small tilesets in code, a window border and a pointer, writes them to a temporary
 * directory and adds it to the global archive, so that window tests need no game art. The font
 * fixtures are mounted along with them.
 */
#include "game/ui/tests/window_fixtures.hpp"

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "game/gfx/tile_files.hpp"
#include "game/ui/tests/font_fixtures.hpp"
#include "tarvine/fs/compound_archive.hpp"
#include "tarvine/testing/temp_dir.hpp"

namespace tarvine::corvel::testing {

namespace {

// Unpainted pixels have 0xff in the top byte, while the inks have 0x00 there.
constexpr std::uint32_t clear = 0xff000000;
constexpr std::uint32_t gold = 0x00ffc000;

// An 8 by 8 image from a test of its pixels.
template <class Inked>
void add_image(tileset_file& f, std::uint32_t ink, const Inked& inked) {
    // Appends row by row at the size set in the tileset, so tile_width and tile_height must be set
    // before the first image; pointer() adds 16 by 16 ones this way.
    for (int y = 0; y < f.tile_height; ++y)
        for (int x = 0; x < f.tile_width; ++x)
            f.pixels.push_back(inked(x, y) ? ink : clear);
}

tileset_file border() {
    tileset_file f;
    f.tile_width = 8;
    f.tile_height = 8;
    add_image(f, gold, [](int, int y) { return y == 3 || y == 4; });
    add_image(f, gold, [](int x, int) { return x == 3 || x == 4; });
    // Each corner has its own colour, so swapped corners show up in a picture.
    const std::uint32_t corners[] = {0x00ff0000, 0x0000ff00, 0x000000ff, 0x00ffffff};
    for (std::uint32_t c : corners)
        add_image(f, c, [](int x, int y) { return x >= 2 && x < 6 && y >= 2 && y < 6; });
    f.tiles = {{0, {1, 2, 3, 4, 5, 6}, 0}};
    return f;
}

tileset_file pointer() {
    tileset_file f;
    f.tile_width = 16;
    f.tile_height = 16;
    // A triangle pointing right.
    const auto arrow = [](int x, int y) {
        // Column 3 covers rows 4 to 12, as (12 - 3) / 2 is 4, and the tip at column 12 covers row
        // 8 alone.
        return x >= 3 && x < 13 && std::abs(y - 8) <= (12 - x) / 2;
    };
    add_image(f, 0x00ffffff, arrow);
    add_image(f, 0x00909090, arrow);
    f.tiles = {{1, {1, 2}, 0}};
    return f;
}

struct mounted_tiles {
    mounted_tiles() {
        mount_font_fixtures();
        tarvine::testing::spill(dir / "tilesets/border.corvel_tileset",
                                write_tileset_file(border()));
        tarvine::testing::spill(dir / "tilesets/misc16x16.corvel_tileset",
                                write_tileset_file(pointer()));
        // Added only after both files are written.
        fs::global_compound_archive().add_dir_archive(dir.str());
    }
    tarvine::testing::temp_dir dir;
};

}  // namespace

void mount_window_fixtures() {
    // A local static is built on the first call only, so repeated calls mount nothing twice, and
    // the directory lasts until the program exits.
    static const mounted_tiles tiles;
}

}  // namespace tarvine::corvel::testing
