/*
 * Copies the path SDL allocates into a std::string, then frees SDL's buffer.
 */
#include "tarvine/util/libs/sdl/sdl_base_path.hpp"

#include <SDL.h>

namespace tarvine::sdl {

std::string get_base_path() {
    char* path = SDL_GetBasePath();
    if (!path)
        return {};
    std::string result(path);
    SDL_free(path);
    return result;
}

}  // namespace tarvine::sdl
