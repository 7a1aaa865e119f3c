#pragma once

// The platform calls of the engine's SDL layer: the executable's directory, the per-user
// preference path and the joystick list. The forms follow the current SDL interface (instance
// ids, boolean results) and are implemented on SDL2, whose joystick calls take device indices
// instead.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct _SDL_Joystick;
typedef struct _SDL_Joystick SDL_Joystick;

namespace tarvine::sdl {

using joystick_id = std::int32_t;

// The directory of the running executable as SDL reports it, ending in a separator; empty
// when SDL cannot tell (the caller then falls back to the current directory).
std::string get_base_path();

// SDL's per-user directory of the application (ending in a separator), created by SDL; none
// when SDL cannot give one.
std::optional<std::string> get_pref_path(const char* organisation, const char* application);

// Blocks the calling thread for at least that many milliseconds.
void delay(std::uint32_t ms);

// Turns delivery of joystick events on or off.
void set_joystick_events_enabled(bool enabled);

// The instance ids of the connected joysticks, in SDL's order.
std::vector<joystick_id> get_joysticks();

// Opens the joystick of that instance id; null when it is not connected or cannot be opened.
SDL_Joystick* open_joystick(joystick_id id);

void close_joystick(SDL_Joystick* joystick);

}  // namespace tarvine::sdl
