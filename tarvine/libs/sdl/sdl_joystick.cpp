/*
 * Reads buttons, axes and hats of an open joystick, asking SDL for the element count first and
 * calling the getter only when the number is in range.
 */
#include "tarvine/libs/sdl/sdl_joystick.hpp"

#include <SDL.h>

namespace tarvine::sdl {

namespace {

// SDL's counts are negative for a joystick it no longer knows.
bool in_range(int element, int count) {
    // With 4 buttons, 0 to 3 pass; a count of -1 lets nothing through.
    return element >= 0 && element < count;
}

}  // namespace

bool get_joystick_button(SDL_Joystick* joystick, int button) {
    return in_range(button, SDL_JoystickNumButtons(joystick)) &&
           SDL_JoystickGetButton(joystick, button) != 0;
}

std::int16_t get_joystick_axis(SDL_Joystick* joystick, int axis) {
    return in_range(axis, SDL_JoystickNumAxes(joystick)) ? SDL_JoystickGetAxis(joystick, axis) : 0;
}

std::uint8_t get_joystick_hat(SDL_Joystick* joystick, int hat) {
    return in_range(hat, SDL_JoystickNumHats(joystick)) ? SDL_JoystickGetHat(joystick, hat) : 0;
}

}  // namespace tarvine::sdl
