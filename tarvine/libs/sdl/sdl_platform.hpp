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

// The directory that per-user data goes below by the XDG rule: XDG_DATA_HOME when it is an
// absolute path, else ".local/share" in HOME when that is one; an empty or relative value counts
// as unset. None when neither is usable; `why` (when given) then says what each one holds, as
// "XDG_DATA_HOME is not set, HOME is empty".
std::optional<std::string> xdg_data_home(std::string* why = nullptr);

// SDL's per-user directory of the application (ending in a separator) below xdg_data_home(),
// created by SDL; none when there is no such base or SDL cannot give one.
std::optional<std::string> get_pref_path(const char* organisation, const char* application);

// How an error box ended.
enum class message_box_end {
    closed,     // by its button, Return or Escape
    quit,       // by a quit request (SIGTERM or SIGINT), which closed it
    not_shown,  // SDL's error text says why
};

// SDL's modal error box with the title, the text and one "OK" button, which Return and Escape
// also press; it needs no window and SDL need not be started. Returns once the box is closed;
// not_shown at once when there is no display to show it on.
//
// The box is shown by a process of the program's own, which a quit request ends with everything
// it started. SDL draws its box on X11 in a process it starts and waits for, deaf to signals:
// SIGTERM then ended the program by the signal and left the box on the screen, in a process nobody
// waited for, until someone pressed its button. Meanwhile SDL's events run (an sdl_system is held:
// main thread only), which turn SIGTERM and SIGINT into quit requests; only those are taken from
// SDL's queue.
message_box_end show_error_message_box(const std::string& title, const std::string& text);

// Whether the X server that DISPLAY names takes a connection now (one is opened and closed).
bool x11_display_answers();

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
