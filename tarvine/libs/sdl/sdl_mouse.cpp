/*
 * Thin calls into SDL2's mouse state; the null pointers skip the cursor position.
 */
#include "tarvine/libs/sdl/sdl_mouse.hpp"

#include <SDL.h>

namespace tarvine::sdl {

std::uint32_t get_mouse_buttons() {
    return SDL_GetMouseState(nullptr, nullptr);
}

void show_cursor(bool shown) {
    SDL_ShowCursor(shown ? SDL_ENABLE : SDL_DISABLE);
}

}  // namespace tarvine::sdl
