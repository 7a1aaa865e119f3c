#pragma once

// A tile map: a grid of cells over one tile set, each cell stacking up to four tiles and
// carrying its collision bits, map code and cell flags for the world code. Maps never change
// once built. Main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "game/gfx/tile_files.hpp"

namespace tarvine::corvel {

class TileSet;

class TileMap {
public:
    // The empty map of a missing or damaged file: no cells, no tile set.
    explicit TileMap(std::string name);
    // The file's cells over `set`, the set the file names. Where `fill_from` is given, each cell
    // whose layer 0 is empty takes the cell of the same index of that map, if it has one. Raises
    // tarvine::parse_error naming `file_name` for a layer word that names no tile of the set, or
    // a map whose pixel size times 256 leaves the 32-bit range (maps are drawn in 24.8).
    TileMap(const tile_map_file& file, std::shared_ptr<const TileSet> set, std::string name,
            const std::string& file_name, const TileMap* fill_from = nullptr);

    const std::string& name() const { return name_; }
    std::int32_t width() const { return width_; }
    std::int32_t height() const { return height_; }
    const std::vector<map_cell>& cells() const { return cells_; }
    // Null for the empty map.
    const std::shared_ptr<const TileSet>& tile_set() const { return tile_set_; }

    // The cell's byte; 0 outside the map.
    std::uint32_t get_collision(std::int32_t x, std::int32_t y) const;
    std::uint32_t get_map_code(std::int32_t x, std::int32_t y) const;
    std::uint32_t get_cell_flags(std::int32_t x, std::int32_t y) const;
    // In pixels; 0 for an empty map or set.
    std::int32_t pixel_width() const;
    std::int32_t pixel_height() const;

    // The map as seen from view position (x, y) (24.8, or whole pixels), repeating endlessly in
    // both directions, over the 640 × 480 game picture. Mode 1 draws the layers behind the
    // entities, 2 those in front, others all; mode bit 2 adds monochrome, bit 3 half brightness.
    void draw_subpixel(std::int32_t x, std::int32_t y, std::int32_t frame, int mode) const;
    void draw(std::int32_t x, std::int32_t y, std::int32_t frame, int mode) const;

private:
    const map_cell* cell(std::int32_t x, std::int32_t y) const;

    std::string name_;
    std::int32_t width_ = 0;
    std::int32_t height_ = 0;
    std::vector<map_cell> cells_;
    std::shared_ptr<const TileSet> tile_set_;
};

}  // namespace tarvine::corvel
