#pragma once

// The mouse's state as SDL last saw it.

#include <cstdint>

namespace tarvine::sdl {

// The buttons held down: bit (n - 1) for button n (1 left, 2 middle, 3 right, ...).
std::uint32_t get_mouse_buttons();

// Shows or hides the mouse cursor over the program's windows.
void show_cursor(bool shown);

}  // namespace tarvine::sdl
