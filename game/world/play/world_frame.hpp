#pragma once

// One frame of the running game, drawn a fraction of the way from the last tick to the next: the
// level with its objects, the minimap, the bars of hit and magic points, the worn spell, the
// objects' overlays, the overlay text and the help hint. Main thread only.

#include <cstdint>

#include "game/world/entities/draw_context.hpp"

namespace tarvine::corvel {

class game;
class level_doors;

class world_frame {
public:
    // The doors are drawn through `doors`.
    world_frame(game& state, level_doors& doors) : state_(state), doors_(doors) {}

    // `fraction` from 0 (the last tick) to 256 (the next).
    draw_context make_draw_context(std::int32_t fraction) const;
    void draw(const draw_context& context);
    // The level's layer of objects. Their scripts share one frame's budget (script_share); runs
    // past it are skipped, logged once per level.
    void draw_objects(const draw_context& context);

private:
    void draw_points();

    game& state_;
    level_doors& doors_;
    bool bars_missing_reported_ = false;
};

}  // namespace tarvine::corvel
