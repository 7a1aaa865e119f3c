/*
 * Turns a level and the game's state into one frame's draw calls. The view interpolated by
 * frame_draw_context feeds draw_level, which paints back to front, so the order of its steps
 * decides what covers what. Background and foreground layers get their position and mode from
 * place_layer, while the primary map is drawn straight at the view. Positions are in 1/256 pixel,
 * map and screen sizes in whole pixels.
 */
#include "game/world/stage/level_drawing.hpp"

#include <cstdint>
#include <limits>

#include "game/gfx/canvas.hpp"
#include "game/gfx/tile_map.hpp"
#include "game/level/level.hpp"
#include "game/world/entities/game.hpp"
#include "game/world/stage/level_doors.hpp"

namespace tarvine::corvel {

namespace {

constexpr int mode_all = 0;
constexpr int mode_behind = 1;
constexpr int mode_in_front = 2;
constexpr int mode_half_bright = 8;

// A position beyond 32 bits moved by whole turns of the map; positions in range stay as they are.
std::int32_t level_drawing_in_range(std::int64_t v, std::int64_t turn) {
    if (v >= std::numeric_limits<std::int32_t>::min() &&
        v <= std::numeric_limits<std::int32_t>::max())
        return static_cast<std::int32_t>(v);
    // A map without extent has no turn to reduce by, and the modulo below would divide by zero.
    if (turn <= 0)
        return 0;
    // The remainder takes the sign of v, so a negative one is moved up a turn: with a turn of
    // 131072, a remainder of -100 becomes 130972.
    const std::int64_t r = v % turn;
    return static_cast<std::int32_t>(r < 0 ? r + turn : r);
}

// The normal layer's position on one axis: at the view's start while the primary map fits the
// screen, else scaled so that both maps' far edges meet at the screen's far edge (at the map's
// own edge on a wrapping axis).
std::int64_t parallax(std::int32_t view, std::int32_t layer_size, std::int32_t primary_size,
                      std::int32_t screen, bool wraps) {
    if (primary_size <= screen)
        return view;
    const std::int64_t s = wraps ? 0 : screen;
    // The early return keeps the divisor above zero. For a 640 screen, a 960 layer and a 1600
    // primary map, a view at 960 pixels (245760) gives 61440 * 320 / 960 * 4 = 81920, which is 320
    // pixels, the layer's last full screen.
    return (std::int64_t{view / 4} * (layer_size - s)) / (primary_size - s) * 4;
}

}  // namespace

layer_placement place_layer(const level_layer& layer, const Level& level,
                            const draw_context& context) {
    const TileMap& map = *layer.map;
    const std::int64_t turn_x = std::int64_t{map.pixel_width()} * 256;
    const std::int64_t turn_y = std::int64_t{map.pixel_height()} * 256;
    // Time in 1/256 tick, so a speed in pixels per tick times t is already in 1/256 pixel: speed 2
    // at frame 10, fraction 128 gives 2 * 2688 = 5376, or 21 pixels.
    const std::int64_t t = std::int64_t{context.frame} * 256 + context.fraction;
    switch (layer.kind) {
        case layer_kind::normal: {
            const TileMap* primary = level.primary().get();
            // Without a primary map the size 0 makes parallax return the view itself.
            const std::int32_t pw = primary ? primary->pixel_width() : 0;
            const std::int32_t ph = primary ? primary->pixel_height() : 0;
            return {
                level_drawing_in_range(parallax(context.view_x, map.pixel_width(), pw, canvas_width,
                                                (level.flags() & Level::wrap_h) != 0),
                                       turn_x),
                level_drawing_in_range(
                    parallax(context.view_y, map.pixel_height(), ph, canvas_height,
                             (level.flags() & Level::wrap_v) != 0),
                    turn_y),
                mode_all};
        }
        case layer_kind::scroll:
            return {level_drawing_in_range(context.view_x - layer.dx * t, turn_x),
                    level_drawing_in_range(context.view_y - layer.dy * t, turn_y), mode_all};
        case layer_kind::static_scroll:
        case layer_kind::storm: {
            // A storm's sky is dim but for a flash in the last 8 ticks of every 256.
            const bool dim = layer.kind == layer_kind::storm && (context.frame & 255) <= 247;
            return {level_drawing_in_range(-layer.dx * t, turn_x),
                    level_drawing_in_range(-layer.dy * t, turn_y),
                    dim ? mode_half_bright : mode_all};
        }
    }
    return {};
}

void draw_layer(const level_layer& layer, const Level& level, const draw_context& context) {
    const layer_placement at = place_layer(layer, level, context);
    layer.map->draw_subpixel(at.x, at.y, context.frame, at.mode);
}

// Fraction 0 gives the previous view and 256 the current one. From 100 to 103 at fraction 128,
// slide gives 25600 + (768 * 128 >> 8) = 25984, or 101.5 pixels.
draw_context frame_draw_context(const game& state, std::int32_t frame, std::int32_t fraction) {
    // In 1/256 pixel and 64 bits, as a far view times a whole tick leaves 32 bits.
    const auto slide = [fraction](std::int32_t previous, std::int32_t current) {
        const std::int64_t p = std::int64_t{previous} * 256;
        const std::int64_t v = std::int64_t{current} * 256;
        return static_cast<std::int32_t>(p + (((v - p) * fraction) >> 8));
    };
    return {slide(state.previous_view_x(), state.view_x()),
            slide(state.previous_view_y(), state.view_y()), frame, fraction};
}

void draw_active_objects(const game& state, const draw_context& context) {
    for (const entity_ref& e : state.objects())
        if (e->active())
            e->draw(context);
}

void draw_level(const Level& level, const game& state, level_doors& doors,
                const draw_context& context, const std::function<void()>& draw_objects) {
    for (const level_layer& layer : level.background_layers())
        draw_layer(layer, level, context);
    // An overland map is drawn whole before the doors and objects, and the second pass is skipped
    // because it would paint over them.
    const bool overland = (level.flags() & Level::overland) != 0;
    const TileMap* primary = level.primary().get();
    if (primary)
        primary->draw_subpixel(context.view_x, context.view_y, context.frame,
                               overland ? mode_all : mode_behind);
    doors.draw(state, level, context);
    draw_objects();
    if (primary && !overland)
        primary->draw_subpixel(context.view_x, context.view_y, context.frame, mode_in_front);
    for (const level_layer& layer : level.foreground_layers())
        draw_layer(layer, level, context);
    state.draw_speech_bubbles(context);
}

}  // namespace tarvine::corvel
