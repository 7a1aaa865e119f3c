/*
 * Keeps named text properties in one list that lives as long as the process, and passes the name
 * property on to SDL2 as a hint. Lookups scan that list in order, and both getters return copies,
 * so later changes do not reach a caller's result.
 */
#include "tarvine/libs/sdl/sdl_app_metadata.hpp"

#include <SDL.h>

#include <algorithm>
#include <cstring>

namespace tarvine::sdl {

namespace {

// Built on first call, so even another file's static initialiser can set properties.
std::vector<std::pair<std::string, std::string>>& properties() {
    static std::vector<std::pair<std::string, std::string>> list;
    return list;
}

}  // namespace

bool set_app_metadata_property(const char* name, const char* value) {
    if (!name)
        return false;
    auto& list = properties();
    const auto it = std::find_if(list.begin(), list.end(),
                                 [name](const auto& property) { return property.first == name; });
    // Removal comes first because a null value cannot become a string.
    if (!value) {
        if (it != list.end())
            list.erase(it);
    } else if (it != list.end()) {
        it->second = value;
    } else {
        // A property removed and set again goes to the end.
        list.emplace_back(name, value);
    }
    if (std::strcmp(name, "SDL.app.metadata.name") == 0)
        SDL_SetHint(SDL_HINT_APP_NAME, value);
    return true;
}

std::optional<std::string> get_app_metadata_property(const char* name) {
    if (!name)
        return std::nullopt;
    for (const auto& [key, value] : properties())
        if (key == name)
            return value;
    return std::nullopt;
}

std::vector<std::pair<std::string, std::string>> app_metadata_properties() {
    return properties();
}

}  // namespace tarvine::sdl
