/*
 * Draws pictures and filled rectangles at world positions in 1/256 pixel, tinting what lies under
 * water and repeating it across the seams of wrapping levels. Both kinds of drawing go the same
 * way: water_surface() gives the height at which to split, each part gets its screen position from
 * the view, and repeat_across_seams() issues the actual drawing once per copy. Water is looked up
 * at world positions, before the view is subtracted. The level and its map are read from the game
 * on each call.
 */
#include "game/world/world_drawing.hpp"

#include <algorithm>

#include "game/gfx/appearance.hpp"
#include "game/gfx/draw.hpp"
#include "game/gfx/tile_draw_flags.hpp"
#include "game/gfx/tile_map.hpp"
#include "game/gfx/tile_set.hpp"
#include "game/level/level.hpp"
#include "game/world/game.hpp"

namespace tarvine::corvel {

namespace {

// A 32-pixel collision cell in 1/256 pixel.
constexpr int cell_shift = 13;

// Screen positions near the seam of a far-off view must not overflow: they wrap as the drawing
// helpers' own 24.8 arithmetic does.
std::int32_t minus(std::int32_t a, std::int32_t b) {
    // Unsigned subtraction wraps modulo 2^32, where signed overflow would be undefined.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}

}  // namespace

// Gives the first water height in the half-open span from y0 to y1. The answer y0 means the span
// starts in water, and y1 that it meets none, so callers can split at the result without a special
// case.
std::int32_t water_surface(const game& state, std::int32_t x, std::int32_t y0, std::int32_t y1) {
    const Level* level = state.get_current_level().get();
    const TileMap* map = state.primary_map();
    if (!level || !map || (level->flags() & Level::overland) || y1 <= y0)
        return y1;
    // The shift rounds down, so x = -1 falls in column -1; a division would put it in column 0.
    const std::int32_t column = x >> cell_shift;
    // Rows outside the map hold no water, so only the map's rows are searched.
    const std::int32_t first = std::max(y0 >> cell_shift, 0);
    // y1 is exclusive: a span ending at 24576, the top of row 3, is searched only to row 2.
    const std::int32_t last = std::min((y1 - 1) >> cell_shift, map->height() - 1);
    for (std::int32_t row = first; row <= last; ++row)
        if (map->get_cell_flags(column, row) & 1)
            return std::max(y0, std::min(row << cell_shift, y1));
    return y1;
}

// `x` and `y` are screen positions. `draw` runs once, twice with one wrapping direction, or four
// times with both, the last for the corner. The copies lie one map to the left and one map up: on
// a map 128 pixels wide, something at 130 appears again at 2.
template <class Draw>
void world_drawing::repeat_across_seams(std::int32_t x, std::int32_t y, const Draw& draw) const {
    draw(x, y);
    const Level* level = state_->get_current_level().get();
    const TileMap* map = state_->primary_map();
    if (!level || !map)
        return;
    const bool across = level->flags() & Level::wrap_h;
    const bool down = level->flags() & Level::wrap_v;
    const std::int32_t shifted_x = minus(x, map->pixel_width() * 256);
    const std::int32_t shifted_y = minus(y, map->pixel_height() * 256);
    if (across)
        draw(shifted_x, y);
    if (down)
        draw(x, shifted_y);
    if (across && down)
        draw(shifted_x, shifted_y);
}

void world_drawing::draw_part(const draw_context& context, const appearance& picture,
                              std::int32_t x, std::int32_t y, std::int32_t frame,
                              std::int32_t flags, std::int32_t sx, std::int32_t sy, std::int32_t sw,
                              std::int32_t sh, std::uint32_t opacity) const {
    // One column, through the middle of the part, decides for the whole width, so the water line
    // is straight even where neighbouring cells differ.
    const std::int32_t surface = water_surface(*state_, x + sw / 2, y, y + sh);
    const std::int32_t dry = surface - y;
    const std::int32_t screen_x = minus(x, context.view_x);
    const std::int32_t screen_y = minus(y, context.view_y);
    const auto part = [&](std::int32_t top, std::int32_t from, std::int32_t height,
                          std::int32_t part_flags) {
        repeat_across_seams(screen_x, top, [&](std::int32_t at_x, std::int32_t at_y) {
            picture.draw_subpixel_part(at_x, at_y, frame, part_flags, sx, from, sw, height,
                                       opacity);
        });
    };
    if (dry <= 0) {
        part(screen_y, sy, sh, flags | tile_underwater);
    } else if (dry < sh) {
        part(screen_y, sy, dry, flags);
        // The lower part starts on screen at the surface and in the picture `dry` further down, so
        // the two join without gap or overlap. For a height of 16 pixels at y = 88 and a surface
        // at 96, `dry` is 8 pixels, and 8 remain for this part.
        part(minus(surface, context.view_y), sy + dry, sh - dry, flags | tile_underwater);
    } else {
        part(screen_y, sy, sh, flags);
    }
}

void world_drawing::draw(const draw_context& context, const appearance& picture, std::int32_t x,
                         std::int32_t y, std::int32_t frame, std::int32_t flags,
                         std::uint32_t opacity) const {
    const TileSet& set = picture.get_tile().tile_set();
    std::int32_t w = set.tile_width();
    std::int32_t h = set.tile_height();
    // The region grows by 32 pixels each way in this mode, before the axes are exchanged, so the
    // split at the water counts the larger height.
    if ((flags & tile_colour_mode) == 6) {
        w += 32;
        h += 32;
    }
    // The split needs the height as it stands on screen: an 8 × 16 tile with exchanged axes is 16
    // wide and 8 high.
    if (flags & tile_exchange_axes)
        std::swap(w, h);
    draw_part(context, picture, x, y, frame, flags, 0, 0, w * 256, h * 256, opacity);
}

void world_drawing::fill_rect(const draw_context& context, std::int32_t x, std::int32_t y,
                              std::int32_t w, std::int32_t h, std::uint32_t colour) const {
    if (w <= 0 || h <= 0)
        return;
    const std::int32_t surface = water_surface(*state_, x + (w >> 1), y, y + h);
    const std::int32_t dry = surface - y;
    // Halves the three channels and adds 0x40 to the lower two. The mask removes the bits shifted
    // in from the neighbouring channel, and as 0x7f + 0x40 is 0xbf, nothing carries over: 0xff0000
    // becomes 0x7f4040.
    const std::uint32_t wet_colour = ((colour >> 1) & 0x7f7f7f) + 0x4040;
    const std::int32_t screen_x = minus(x, context.view_x);
    const auto part = [&](std::int32_t top, std::int32_t height, std::uint32_t c) {
        repeat_across_seams(screen_x, top, [&](std::int32_t at_x, std::int32_t at_y) {
            display::fill_rect_subpixel(at_x, at_y, w, height, c);
        });
    };
    // Wholly wet, split at the surface, or wholly dry; the split case is the only one that draws
    // two parts, so neither ever has zero height.
    if (dry <= 0) {
        part(minus(y, context.view_y), h, wet_colour);
    } else if (dry < h) {
        part(minus(y, context.view_y), dry, colour);
        part(minus(surface, context.view_y), h - dry, wet_colour);
    } else {
        part(minus(y, context.view_y), h, colour);
    }
}

world_drawing in_world() {
    return world_drawing(the_game());
}

}  // namespace tarvine::corvel
