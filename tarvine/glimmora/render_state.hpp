#pragma once

// How a draw combines source pixels with the target: opacity, draw mode, the unlit and lit
// colour transforms and the orientation flags. A plain record, copied freely: render contexts
// keep one and drivers copy it into their batches.

#include <array>
#include <cstdint>

#include "tarvine/glimmora/color_transform.hpp"

namespace tarvine::glimmora {

// Modes 0 to 2 write the colour plane, 3 to 6 the light plane. The per-pixel arithmetic belongs
// to the drivers.
enum class draw_mode : std::int32_t {
    over = 0,  // the source, weighted by its opacity and alpha, replaces the target in proportion
    add = 1,
    subtract = 2,  // target minus source
    light_add = 3,
    light_maximum = 4,  // the larger of target and source, per channel
    light_subtract = 5,
    light_over = 6,
};

struct render_state {
    // Transform 0 applies where the target's light plane is dark, transform 1 where it is fully
    // lit; drivers mix the two by the light value.
    const glimmora::color_transform& color_transform(int i) const { return transforms[i]; }
    void set_color_transform(const glimmora::color_transform& t) { transforms = {t, t}; }
    void set_color_transform(int i, const glimmora::color_transform& t) { transforms[i] = t; }

    bool operator==(const render_state&) const = default;

    std::uint8_t alpha = 255;  // opacity multiplier of the source; 0 draws nothing visible
    draw_mode mode = draw_mode::over;
    std::array<glimmora::color_transform, 2> transforms{};  // unlit, lit
    bool mirror_x = false;
    bool mirror_y = false;
    // The source's texture coordinates turned on by one corner (a rotated render context).
    bool swap_xy = false;
};

}  // namespace tarvine::glimmora
