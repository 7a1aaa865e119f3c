#pragma once

// A level drawn for one frame: the background layers, the primary map's layers behind the
// entities, the shut doors, the entities, the primary map's layers in front of them and the
// foreground layers, and over everything the speech bubbles. Layers give parallax (normal),
// drifting with the view (scroll), drifting fixed to the screen (static_scroll) and a dimmed sky
// that flashes (storm). Main thread only.

#include <cstdint>
#include <functional>

#include "game/world/entities/draw_context.hpp"

namespace tarvine::corvel {

class Level;
class game;
class level_doors;
struct level_layer;

// Where a layer's map is drawn from, in 1/256 pixel, and the tile-map draw mode.
struct layer_placement {
    std::int32_t x = 0;
    std::int32_t y = 0;
    int mode = 0;
    bool operator==(const layer_placement&) const = default;
};

// A normal layer crosses from its left edge to its right while the view crosses the primary
// map; far times and large maps are worked in 64 bits and brought back into range by whole turns
// of the layer's map, which the endlessly repeating map draw shows the same.
layer_placement place_layer(const level_layer& layer, const Level& level,
                            const draw_context& context);

void draw_layer(const level_layer& layer, const Level& level, const draw_context& context);

// The context of a frame drawn `fraction` (0 to 256) of the way from the last tick to the next:
// the view slides from where the last tick found it to where it is now.
draw_context frame_draw_context(const game& state, std::int32_t frame, std::int32_t fraction);

// The game's active objects, in draw order.
void draw_active_objects(const game& state, const draw_context& context);

// The entities' part is `draw_objects`, drawn between the two passes of the primary map.
void draw_level(const Level& level, const game& state, level_doors& doors,
                const draw_context& context, const std::function<void()>& draw_objects);

}  // namespace tarvine::corvel
