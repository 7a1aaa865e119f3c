#pragma once

// The state of an open joystick's buttons, axes and hats. SDL2's getters check the element
// number against the device's count only from above (a negative number reads outside SDL's
// arrays), so these check both ends: an element the device does not have reads as released,
// centred or 0.

#include <cstdint>

#include "tarvine/libs/sdl/sdl_platform.hpp"

namespace tarvine::sdl {

bool get_joystick_button(SDL_Joystick* joystick, int button);

// -32768 to 32767.
std::int16_t get_joystick_axis(SDL_Joystick* joystick, int axis);

// The position bits: 1 up, 2 right, 4 down, 8 left.
std::uint8_t get_joystick_hat(SDL_Joystick* joystick, int hat);

}  // namespace tarvine::sdl
