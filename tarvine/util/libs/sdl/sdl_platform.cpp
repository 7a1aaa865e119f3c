#include "tarvine/util/libs/sdl/sdl_platform.hpp"

#include <SDL.h>

namespace tarvine::sdl {

std::optional<std::string> get_pref_path(const char* organisation, const char* application) {
    char* path = SDL_GetPrefPath(organisation, application);
    if (!path)
        return std::nullopt;
    std::string result(path);
    SDL_free(path);
    return result;
}

void set_joystick_events_enabled(bool enabled) {
    SDL_JoystickEventState(enabled ? SDL_ENABLE : SDL_IGNORE);
}

std::vector<joystick_id> get_joysticks() {
    std::vector<joystick_id> ids;
    const int count = SDL_NumJoysticks();
    for (int index = 0; index < count; ++index) {
        const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(index);
        if (id >= 0)
            ids.push_back(id);
    }
    return ids;
}

SDL_Joystick* open_joystick(joystick_id id) {
    // SDL2 opens by device index; the index of an instance id can change as devices come and go,
    // so it is looked up at the moment of opening.
    const int count = SDL_NumJoysticks();
    for (int index = 0; index < count; ++index)
        if (SDL_JoystickGetDeviceInstanceID(index) == id)
            return SDL_JoystickOpen(index);
    return nullptr;
}

void close_joystick(SDL_Joystick* joystick) {
    SDL_JoystickClose(joystick);
}

}  // namespace tarvine::sdl
