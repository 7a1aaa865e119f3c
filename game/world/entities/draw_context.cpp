/*
 * Draws pictures and plain rectangles at world positions, cutting them where water begins. A draw
 * of a whole picture works out its size and goes through the draw of a part; that and the
 * rectangle fill ask for the water surface in world coordinates, then subtract the view corner and
 * hand one or two horizontal pieces to the wrapping helper. Level and map are looked up again for
 * each piece, and without them a piece is drawn once and dry.
 */
#include "game/world/entities/draw_context.hpp"

#include <algorithm>
#include <utility>

#include "game/gfx/appearance.hpp"
#include "game/gfx/draw.hpp"
#include "game/gfx/tile_draw_flags.hpp"
#include "game/gfx/tile_map.hpp"
#include "game/gfx/tile_set.hpp"
#include "game/level/level.hpp"
#include "game/world/entities/game.hpp"

namespace tarvine::corvel {
namespace {

constexpr std::uint32_t water_cell = 1;
constexpr std::int32_t cell_units = 8192;  // one 32-pixel cell in 1/256 pixel

// Draws once, and again where a wrapping level repeats: one map's width to the left, one
// height up, and both.
template <typename Draw>
void draw_wrapped(std::int32_t x, std::int32_t y, Draw&& draw) {
    draw(x, y);
    const game& state = the_game();
    const auto& level = state.get_current_level();
    const TileMap* map = state.primary_map();
    if (!level || !map)
        return;
    const bool wrap_h = (level->flags() & Level::wrap_h) != 0;
    const bool wrap_v = (level->flags() & Level::wrap_v) != 0;
    // Pixels become 1/256 pixel here, to match x and y, which are already relative to the view.
    const std::int32_t w = map->pixel_width() * 256;
    const std::int32_t h = map->pixel_height() * 256;
    if (wrap_h)
        draw(x - w, y);
    if (wrap_v)
        draw(x, y - h);
    if (wrap_h && wrap_v)
        draw(x - w, y - h);
}

}  // namespace

std::int32_t water_surface(std::int32_t x, std::int32_t y0, std::int32_t y1) {
    const game& state = the_game();
    const auto& level = state.get_current_level();
    const TileMap* map = state.primary_map();
    // Answering y1 tells the callers that the whole span is dry.
    if (!level || !map || (level->flags() & Level::overland) != 0 || y1 <= y0)
        return y1;
    // A shift by 13 divides by 8192 and rounds down, so a negative x lands in a negative column
    // instead of column 0.
    const std::int32_t column = x >> 13;
    // The last row is taken from y1 - 1, so a span that ends exactly on a cell border does not
    // look into the cell below. For y0 = 4096 and y1 = 16384 rows 0 and 1 are tested: water first
    // in row 1 gives 8192, water in row 0 gives 4096, since the result may not lie above y0.
    for (std::int32_t row = y0 >> 13, last = (y1 - 1) >> 13; row <= last; ++row)
        if ((map->get_cell_flags(column, row) & water_cell) != 0)
            return std::max(y0, std::min(row * cell_units, y1));
    return y1;
}

void draw_context::draw_part(const appearance& picture, std::int32_t x, std::int32_t y,
                             std::int32_t frame_number, std::int32_t flags, std::int32_t sx,
                             std::int32_t sy, std::int32_t sw, std::int32_t sh,
                             std::uint32_t opacity) const {
    // One column, under the middle of the part, decides for its full width, so the waterline is a
    // single horizontal cut.
    const std::int32_t surface = water_surface(x + sw / 2, y, y + sh);
    const std::int32_t dry = surface - y;
    const std::int32_t screen_x = x - view_x;
    const std::int32_t screen_y = y - view_y;
    const auto part = [&](std::int32_t at_y, std::int32_t from_y, std::int32_t height,
                          std::int32_t part_flags) {
        draw_wrapped(screen_x, at_y, [&](std::int32_t px, std::int32_t py) {
            picture.draw_subpixel_part(px, py, frame_number, part_flags, sx, from_y, sw, height,
                                       opacity);
        });
    };
    if (dry <= 0) {
        part(screen_y, sy, sh, flags | tile_underwater);
    } else if (dry < sh) {
        part(screen_y, sy, dry, flags);
        // The source offset moves down by the same amount as the screen position, so the two
        // pieces join. With sh = 8192 and dry = 3072 the lower piece starts 3072 further down in
        // the picture and is 5120 high.
        part(surface - view_y, sy + dry, sh - dry, flags | tile_underwater);
    } else {
        part(screen_y, sy, sh, flags);
    }
}

void draw_context::draw(const appearance& picture, std::int32_t x, std::int32_t y,
                        std::int32_t frame_number, std::int32_t flags,
                        std::uint32_t opacity) const {
    const TileSet& set = picture.get_tile().tile_set();
    std::int32_t w = set.tile_width();
    std::int32_t h = set.tile_height();
    // Colour mode 6 draws an outline around the picture.
    if ((flags & tile_colour_mode) == 6) {
        w += 32;
        h += 32;
    }
    if ((flags & tile_exchange_axes) != 0)
        std::swap(w, h);
    draw_part(picture, x, y, frame_number, flags, 0, 0, w * 256, h * 256, opacity);
}

void draw_context::fill_rect(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h,
                             std::uint32_t colour) const {
    if (w <= 0 || h <= 0)
        return;
    const std::int32_t surface = water_surface(x + (w >> 1), y, y + h);
    const std::int32_t dry = surface - y;
    // The mask removes the bit each byte's shift pushes into the byte below it, and clears the top
    // byte. Adding 0x40 to the two low bytes cannot carry, as they are at most 0x7f: 0xffffff
    // becomes 0x7fbfbf.
    const std::uint32_t wet_colour = ((colour >> 1) & 0x7f7f7f) + 0x4040;
    const std::int32_t screen_x = x - view_x;
    const auto part = [&](std::int32_t at_y, std::int32_t height, std::uint32_t part_colour) {
        draw_wrapped(screen_x, at_y, [&](std::int32_t px, std::int32_t py) {
            display::fill_rect_subpixel(px, py, w, height, part_colour);
        });
    };
    if (dry <= 0) {
        part(y - view_y, h, wet_colour);
    } else if (dry < h) {
        part(y - view_y, dry, colour);
        part(surface - view_y, h - dry, wet_colour);
    } else {
        part(y - view_y, h, colour);
    }
}

}  // namespace tarvine::corvel
