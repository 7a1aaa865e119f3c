#pragma once

// What every world object's draw is handed for one frame.

#include <cstdint>

namespace tarvine::corvel {

struct draw_context {
    // The view's top-left corner, interpolated between ticks, in 1/256 pixel.
    std::int32_t view_x = 0;
    std::int32_t view_y = 0;
    std::int32_t frame = 0;
    // How far the frame lies between the last tick and the next: 0 to 256.
    std::int32_t fraction = 0;
};

}  // namespace tarvine::corvel
