#pragma once

// The current state of the inputs the engine's binding records name, as SDL last saw it.
// Joysticks are named by their position in the engine's list of open joysticks; a position
// without a joystick, and an element the joystick does not have, read as released or 0.

#include <cstdint>

namespace tarvine::binding_detail {

bool key_down(std::int32_t key);
bool raw_key_down(std::int32_t scancode);
bool mouse_button_down(std::int32_t button);
bool joystick_button_down(std::int32_t device, std::int32_t button);
// True when the hat's position shares a bit with the low byte of `directions`.
bool joystick_hat_matches(std::int32_t device, std::int32_t hat, std::int32_t directions);
std::int32_t joystick_axis_position(std::int32_t device, std::int32_t axis);

}  // namespace tarvine::binding_detail
