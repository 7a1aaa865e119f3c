#pragma once

// Keys in the numbers of the current SDL interface. SDL2 numbers most scancodes and key codes
// the same way, but its scancodes 258 to 286 (media, browser and system keys) differ: the
// layer maps them, and key codes that carry such a scancode, to the current numbers and back.
// A code without a counterpart on the other side becomes 0 (unknown).

#include <cstdint>
#include <string>

struct SDL_Window;

namespace tarvine::sdl {

// Key codes with this bit carry a scancode in their low bits.
inline constexpr std::int32_t keycode_scancode_mask = 0x40000000;

std::int32_t scancode_from_sdl2(std::int32_t sdl2_scancode);
std::int32_t scancode_to_sdl2(std::int32_t scancode);
std::int32_t keycode_from_sdl2(std::int32_t sdl2_keycode);
std::int32_t keycode_to_sdl2(std::int32_t keycode);

// SDL's name of the key code (current numbers): always valid UTF-8, since a code read from a
// settings file may be any number (ill-formed sequences become U+FFFD); empty when SDL has none.
std::string get_key_name(std::int32_t keycode);

// The key code SDL gives the name (its own key names, case-insensitive, or one character);
// 0 when it knows none. A text holding a NUL gives 0: SDL would read only the part before it.
std::int32_t get_key_from_name(const std::string& name);

// The key of the scancode in the current layout, without modifiers; 0 for a scancode outside
// SDL's range. The layout is set up with SDL's video part.
std::int32_t get_key_from_scancode(std::int32_t scancode);

// The scancode that produces the key in the current layout; 0 when none does.
std::int32_t get_scancode_from_key(std::int32_t keycode);

// Whether SDL's keyboard state holds the scancode down; false outside SDL's range.
bool is_scancode_down(std::int32_t scancode);

// Whether typed text arrives as text events for the window. SDL2 keeps one switch for all
// windows (and starts with it on); the window is named for the current interface.
void start_text_input(SDL_Window* window);
void stop_text_input(SDL_Window* window);
bool text_input_active(SDL_Window* window);

// For tests: sets the scancode's entry of SDL's keyboard state as a keyboard would (there is
// none under the dummy video driver). Scancodes outside SDL's range are ignored.
void set_scancode_down(std::int32_t scancode, bool down);

}  // namespace tarvine::sdl
