/*
 * Builds a map from a file record and a tile set, answers questions about single cells and paints
 * the layers over the game picture. The constructor does all the validation: the pixel size fits
 * 24.8, and every nonzero layer word names an existing tile. Drawing depends on both and does not
 * test them again. The map shares ownership of its set, so the tiles it looks up while drawing
 * stay alive.
 */
#include "game/gfx/tile_map.hpp"

#include <boost/throw_exception.hpp>

#include "game/gfx/canvas.hpp"
#include "game/gfx/draw.hpp"
#include "game/gfx/tile_draw_flags.hpp"
#include "game/gfx/tile_set.hpp"
#include "tarvine/core/error.hpp"

namespace tarvine::corvel {

namespace {

// The game picture the map covers, in 24.8.
constexpr std::int64_t screen_width = std::int64_t{canvas_width} * 256;
constexpr std::int64_t screen_height = std::int64_t{canvas_height} * 256;

// The remainder in C++ takes the sign of the dividend, so negative values are moved up by one
// period: -10 with a period of 256 gives 246. `period` must be positive.
std::int64_t wrap(std::int64_t v, std::int64_t period) {
    const std::int64_t r = v % period;
    return r < 0 ? r + period : r;
}

}  // namespace

TileMap::TileMap(std::string name) : name_(std::move(name)) {}

TileMap::TileMap(const tile_map_file& file, std::shared_ptr<const TileSet> set, std::string name,
                 const std::string& file_name, const TileMap* fill_from)
    : name_(std::move(name)),
      width_(file.width),
      height_(file.height),
      cells_(file.cells),
      tile_set_(std::move(set)) {
    // Byte offset of the width field: 4 for the version, 4 for the name length, then the name. A
    // name of 5 bytes puts it at 13.
    const std::int64_t size_position = 8 + static_cast<std::int64_t>(file.tile_set.size());
    const auto fail = [&](std::int64_t position, const std::string& fault) {
        BOOST_THROW_EXCEPTION(tarvine::parse_error(file_name, static_cast<int>(position), fault));
    };
    const std::int64_t pixels_wide = std::int64_t{width_} * tile_set_->tile_width();
    const std::int64_t pixels_high = std::int64_t{height_} * tile_set_->tile_height();
    // The largest side that passes is 8388607 pixels, as 8388608 × 256 is already 2^31. With tiles
    // 32 pixels wide that allows 262143 columns.
    if (pixels_wide * 256 > max_map_subpixels || pixels_high * 256 > max_map_subpixels)
        fail(size_position, "Map of " + std::to_string(pixels_wide) + " x " +
                                std::to_string(pixels_high) + " pixels is too large");
    // The whole cell is replaced, including its collision, map code and flags. Cells match by
    // index, not by coordinates, so maps of different width do not line up. This runs before the
    // loop below so that the filled-in words are checked against this map's set too.
    if (fill_from)
        for (std::size_t i = 0; i < cells_.size() && i < fill_from->cells_.size(); ++i)
            if (cells_[i].layers[0] == 0)
                cells_[i] = fill_from->cells_[i];
    for (std::size_t i = 0; i < cells_.size(); ++i)
        for (std::size_t l = 0; l < 4; ++l) {
            const std::uint16_t word = cells_[i].layers[l];
            // The reported position skips width and height (8 bytes), then counts 12 bytes a cell
            // and 2 a layer: layer 1 of cell 2 lies 26 bytes into the cells.
            if (word != 0 && !tile_set_->find_tile(word - 1))
                fail(size_position + 8 + static_cast<std::int64_t>(i * 12 + l * 2),
                     "Layer word " + std::to_string(word) + " names no tile of set '" +
                         file.tile_set + "'");
        }
}

const map_cell* TileMap::cell(std::int32_t x, std::int32_t y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_)
        return nullptr;
    return &cells_[static_cast<std::size_t>(x) + static_cast<std::size_t>(y) * width_];
}

std::uint32_t TileMap::get_collision(std::int32_t x, std::int32_t y) const {
    const map_cell* c = cell(x, y);
    return c ? c->collision : 0;
}

std::uint32_t TileMap::get_map_code(std::int32_t x, std::int32_t y) const {
    const map_cell* c = cell(x, y);
    return c ? c->map_code : 0;
}

std::uint32_t TileMap::get_cell_flags(std::int32_t x, std::int32_t y) const {
    const map_cell* c = cell(x, y);
    return c ? c->cell_flags : 0;
}

std::int32_t TileMap::pixel_width() const {
    return tile_set_ ? width_ * tile_set_->tile_width() : 0;
}

std::int32_t TileMap::pixel_height() const {
    return tile_set_ ? height_ * tile_set_->tile_height() : 0;
}

void TileMap::draw_subpixel(std::int32_t x, std::int32_t y, std::int32_t frame, int mode) const {
    const std::int64_t map_width = std::int64_t{pixel_width()} * 256;
    const std::int64_t map_height = std::int64_t{pixel_height()} * 256;
    // Covers a map without a set or without cells. It must precede the dereference of the set and
    // the remainders below, which would divide by zero.
    if (map_width == 0 || map_height == 0)
        return;
    const TileSet& set = *tile_set_;
    const std::int64_t cell_width = std::int64_t{set.tile_width()} * 256;
    const std::int64_t cell_height = std::int64_t{set.tile_height()} * 256;
    const map_pass pass = map_draw_pass(mode, name_);
    const std::int64_t view_x = wrap(x, map_width), view_y = wrap(y, map_height);
    std::int64_t row = view_y / cell_height;
    // Starts at or just before the top edge so that a partly visible row is drawn. A view 40
    // pixels down with tiles 32 high begins with row 1 at -8 pixels, in 24.8 at -2048.
    for (std::int64_t screen_y = -(view_y % cell_height); screen_y < screen_height;
         screen_y += cell_height, ++row) {
        const map_cell* cells_of_row = &cells_[static_cast<std::size_t>(row % height_) * width_];
        std::int64_t column = view_x / cell_width;
        for (std::int64_t screen_x = -(view_x % cell_width); screen_x < screen_width;
             screen_x += cell_width, ++column) {
            // The column keeps counting past the map's edge and the remainder brings it back,
            // which repeats the map; the rows do the same.
            const map_cell& c = cells_of_row[column % width_];
            const layer_range layers = layers_drawn(pass.mode, c.back_layers);
            for (int l = layers.first; l < layers.end; ++l)
                if (const std::uint16_t word = c.layers[static_cast<std::size_t>(l)])
                    set.find_tile(word - 1)->draw_subpixel_part(
                        static_cast<std::int32_t>(screen_x), static_cast<std::int32_t>(screen_y),
                        frame, pass.flags, 0, 0, static_cast<std::int32_t>(cell_width),
                        static_cast<std::int32_t>(cell_height), 255);
        }
    }
}

void TileMap::draw(std::int32_t x, std::int32_t y, std::int32_t frame, int mode) const {
    draw_subpixel(display::to_subpixel(x), display::to_subpixel(y), frame, mode);
}

}  // namespace tarvine::corvel
