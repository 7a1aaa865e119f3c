#pragma once

// Drawing at world positions for the objects of a level: relative to the frame's view, with the
// part below the water surface tinted, and repeated across the seam of a level that wraps. All
// positions and lengths are in 1/256 pixel. Main thread only.

#include <cstdint>

#include "game/world/draw_context.hpp"

namespace tarvine::corvel {

class appearance;
class game;

// Where water starts in the column x between y0 and y1: the top of the first water cell of the
// current level's primary map there (never above y0), or y1 when the column holds none. Overland
// levels have no water.
std::int32_t water_surface(const game& state, std::int32_t x, std::int32_t y0, std::int32_t y1);

class world_drawing {
public:
    explicit world_drawing(const game& state) : state_(&state) {}

    // The appearance's part (sx, sy, sw, sh) at world (x, y).
    void draw_part(const draw_context& context, const appearance& picture, std::int32_t x,
                   std::int32_t y, std::int32_t frame, std::int32_t flags, std::int32_t sx,
                   std::int32_t sy, std::int32_t sw, std::int32_t sh,
                   std::uint32_t opacity = 255) const;
    // The whole tile: its set's tile size, 32 larger each way in colour mode 6 (the outlined
    // mode), with the axes exchanged when the flags turn it.
    void draw(const draw_context& context, const appearance& picture, std::int32_t x,
              std::int32_t y, std::int32_t frame, std::int32_t flags,
              std::uint32_t opacity = 255) const;
    // A Pixel colour above the water; below it the colour at half brightness, bluer and opaque.
    void fill_rect(const draw_context& context, std::int32_t x, std::int32_t y, std::int32_t w,
                   std::int32_t h, std::uint32_t colour) const;

private:
    // Calls draw(x, y) at the screen position and again one map away where the level wraps.
    template <class Draw>
    void repeat_across_seams(std::int32_t x, std::int32_t y, const Draw& draw) const;

    const game* state_;
};

// The running game's.
world_drawing in_world();

}  // namespace tarvine::corvel
