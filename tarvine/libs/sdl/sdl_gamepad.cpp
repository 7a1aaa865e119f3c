/*
 * Bridges instance ids, which stay with a device while it is connected, and the device indices
 * SDL2's calls want. Each call that takes an id looks the index up afresh and answers none, false
 * or null when no connected device has it; calls on an open joystick or gamepad need no lookup.
 */
#include "tarvine/libs/sdl/sdl_gamepad.hpp"

#include <SDL.h>

namespace tarvine::sdl {

namespace {

std::optional<int> device_index(joystick_id id) {
    const int count = SDL_NumJoysticks();
    for (int index = 0; index < count; ++index)
        if (SDL_JoystickGetDeviceInstanceID(index) == id)
            return index;
    return std::nullopt;
}

}  // namespace

joystick_id get_joystick_id(SDL_Joystick* joystick) {
    return SDL_JoystickInstanceID(joystick);
}

std::optional<std::string> get_joystick_name_for_id(joystick_id id) {
    const auto index = device_index(id);
    const char* name = index ? SDL_JoystickNameForIndex(*index) : nullptr;
    if (!name)
        return std::nullopt;
    return std::string(name);
}

bool is_gamepad(joystick_id id) {
    const auto index = device_index(id);
    // Tests whether an index was found, not its value, so the first device, index 0, counts.
    return index && SDL_IsGameController(*index);
}

gamepad* open_gamepad(joystick_id id) {
    const auto index = device_index(id);
    return index ? SDL_GameControllerOpen(*index) : nullptr;
}

void close_gamepad(gamepad* pad) {
    SDL_GameControllerClose(pad);
}

joystick_id get_gamepad_id(gamepad* pad) {
    return SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad));
}

std::string get_gamepad_string_for_button(int button) {
    // Checked here: the number becomes an enumeration value, which must be one.
    if (button <= SDL_CONTROLLER_BUTTON_INVALID || button >= SDL_CONTROLLER_BUTTON_MAX)
        return std::string();
    const char* name =
        SDL_GameControllerGetStringForButton(static_cast<SDL_GameControllerButton>(button));
    return name ? std::string(name) : std::string();
}

int get_gamepad_button_from_string(const std::string& name) {
    // Passed on, "a" followed by a NUL and more text would be taken for button "a".
    if (name.find('\0') != std::string::npos)
        return -1;
    return SDL_GameControllerGetButtonFromString(name.c_str());
}

}  // namespace tarvine::sdl
