#pragma once

// Game controllers by instance id, in the forms of the current SDL interface: the joystick's
// name and id, and the gamepad interface (SDL2's game controllers). SDL2's calls take device
// indices; the index of an instance id is looked up at the moment of each call, since indices
// shift as devices come and go.

#include <cstdint>
#include <optional>
#include <string>

#include "tarvine/libs/sdl/sdl_platform.hpp"

struct _SDL_GameController;
typedef struct _SDL_GameController SDL_GameController;

namespace tarvine::sdl {

using gamepad = SDL_GameController;

// The gamepad buttons that name the directions of the d-pad.
inline constexpr int gamepad_button_dpad_up = 11;
inline constexpr int gamepad_button_dpad_down = 12;
inline constexpr int gamepad_button_dpad_left = 13;
inline constexpr int gamepad_button_dpad_right = 14;

joystick_id get_joystick_id(SDL_Joystick* joystick);

// SDL's name of a connected joystick, exactly as the device gives it; none when SDL has no
// name or the joystick is not connected.
std::optional<std::string> get_joystick_name_for_id(joystick_id id);

// True when SDL knows the connected joystick as a gamepad.
bool is_gamepad(joystick_id id);

// Null when the joystick is not connected or cannot be opened as a gamepad.
gamepad* open_gamepad(joystick_id id);
void close_gamepad(gamepad* pad);
joystick_id get_gamepad_id(gamepad* pad);

// SDL's short name of a gamepad button ("a", "dpup", ...); empty for a button SDL does not
// name. Never null, unlike SDL's own call.
std::string get_gamepad_string_for_button(int button);

// The button SDL names so (case-insensitive); -1 for a name SDL does not know, and for a text
// holding a NUL, which SDL would read only up to it.
int get_gamepad_button_from_string(const std::string& name);

}  // namespace tarvine::sdl
