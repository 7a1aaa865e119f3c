#pragma once

// The tile-set (".corvel_tileset") and tile-map (".corvel_map") files as plain records, with
// their readers and writers. The game reads files into records and builds its tile sets and
// maps from them (tile_set.hpp, tile_map.hpp); the tests and the data tools make files with the
// writers.
//
// Every integer is little-endian. A tile set: i32 version, i32 tile width, i32 tile height,
// i32 image count N, N images of width × height u32 pixels row by row, i32 tile count M, then M
// tiles: version 1 and above a u16 tile number, i32 frame count F, F u16 tile words and one
// attribute byte; version 0 and below F and the words only, the tile number being the tile's
// position. A tile map: i32 version, i32 length and bytes of its tile set's name, i32 width,
// i32 height, then width × height cells of 12 bytes row by row.
//
// The reader refuses a damaged file with a tarvine::parse_error naming the file, the position
// and the fault, before it allocates anything a size in the file asks for. Each writer is the
// exact inverse of its reader and refuses, with std::invalid_argument, every record the reader
// would refuse, by the same checks.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace tarvine::corvel {

// Bounds of the files: a tile side, a side of the atlas picture (the largest texture the
// OpenGL driver is sure to get), and the pixel size of a map times 256 (maps are drawn in 24.8).
inline constexpr std::int32_t max_tile_side = 4096;
inline constexpr std::int64_t max_atlas_side = 16384;
inline constexpr std::int64_t max_map_subpixels = 0x7fffffff;

// The bits of a tile word: one animation frame of a tile.
inline constexpr std::uint16_t tile_word_image = 0x1fff;  // counted from 1; 0 draws nothing
inline constexpr std::uint16_t tile_word_mirror_x = 0x2000;
inline constexpr std::uint16_t tile_word_mirror_y = 0x4000;
inline constexpr std::uint16_t tile_word_rotate = 0x8000;

struct tileset_file {
    struct tile {
        std::uint16_t number = 0;
        std::vector<std::uint16_t> frames;  // tile words
        std::uint8_t attribute = 0;         // version 1 and above; 0 in older files
        bool operator==(const tile&) const = default;
    };

    std::int32_t version = 1;  // 1 and above, or 0 and below: the two layouts
    std::int32_t tile_width = 0;
    std::int32_t tile_height = 0;
    // The images one after another, each tile_width × tile_height pixels row by row, as the file
    // stores them: engine pixels 0xTTRRGGBB (premultiplied, TT transparency) from version 1,
    // 0xRRGGBBAA before (see pixel_from_version0).
    std::vector<std::uint32_t> pixels;
    std::vector<tile> tiles;  // in file order; a later tile of a number replaces an earlier one

    // Pixels of one image; never 0, as a valid record has tile sides of at least 1.
    std::int64_t image_size() const { return std::int64_t{tile_width} * tile_height; }
    std::int64_t image_count() const;
    bool operator==(const tileset_file&) const = default;
};

struct map_cell {
    std::array<std::uint16_t, 4> layers{};  // tile number + 1, drawn in order; 0 is empty
    std::uint8_t map_code = 0;
    std::uint8_t collision = 0;
    std::uint8_t cell_flags = 0;
    std::uint8_t back_layers = 0;  // layers below it are drawn behind the entities; 0..4
    bool operator==(const map_cell&) const = default;
};

struct tile_map_file {
    std::int32_t version = 1;  // not read by the game
    std::string tile_set;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<map_cell> cells;  // width × height, row by row
    bool operator==(const tile_map_file&) const = default;
};

// `file_name` only names the file in errors.
tileset_file read_tileset_file(std::string bytes, const std::string& file_name);
std::string write_tileset_file(const tileset_file& file);
tile_map_file read_tile_map_file(std::string bytes, const std::string& file_name);
std::string write_tile_map_file(const tile_map_file& file);

// Where the images of a set lie in its atlas picture: `columns` the smallest power of two at
// least the integer square root of the image count (at least 1), filled row by row.
struct atlas_layout {
    std::int32_t columns;
    std::int32_t rows;
    bool operator==(const atlas_layout&) const = default;
};
atlas_layout layout_atlas(std::int64_t image_count);

// The engine pixel of a version-0 pixel 0xRRGGBBAA (colour channels kept as they are).
constexpr std::uint32_t pixel_from_version0(std::uint32_t p) {
    return (p >> 8) | ((255u - (p & 255u)) << 24);
}

// The checks that reader and writer share: each gives the text of the fault, or empty. The
// sizes of the maps' pixels depend on their tile set and are checked when a map is built.
std::string check_tile_size(std::int64_t width, std::int64_t height);
std::string check_atlas(std::int64_t image_count, std::int32_t tile_width,
                        std::int32_t tile_height);
std::string check_frame(std::uint16_t word, std::int64_t image_count);
std::string check_back_layers(std::uint8_t back_layers);
std::string check_map_size(std::int64_t width, std::int64_t height);

}  // namespace tarvine::corvel
