#pragma once

// SDL events as changes of raw input channels. Joystick channels carry the joystick's position
// in the engine's list of open joysticks, as raw_input_channel::value reads them.

#include <cstdint>
#include <vector>

#include "tarvine/input/raw_input_channel.hpp"
#include "tarvine/libs/sdl/sdl_event.hpp"

namespace tarvine {

struct raw_input_change {
    raw_input_channel channel;
    // 1 pressed, 0 released; 0 to 2 for a stepped axis; the position for a whole axis.
    std::int32_t value = 0;

    bool operator==(const raw_input_change&) const = default;
};

// The changes the event causes, in order: a key before its raw key; a hat's bits up, right,
// down, left; an axis's whole position, then its half axis, then its steps, each release before
// the press that replaces it. The last hat bits, half-axis direction and step are remembered per
// joystick and element for the life of the program. Main thread only.
std::vector<raw_input_change> translate_event(const sdl::event& e);

}  // namespace tarvine
