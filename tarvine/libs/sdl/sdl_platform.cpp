#include "tarvine/libs/sdl/sdl_platform.hpp"

#include <SDL.h>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

namespace tarvine::sdl {
namespace {

// Sets an environment variable for one call and restores its former value.
class scoped_env_value {
public:
    scoped_env_value(const char* name, const std::string& value)
        : name_(name),
          old_(std::getenv(name) ? std::optional<std::string>(std::getenv(name)) : std::nullopt) {
        ::setenv(name, value.c_str(), 1);
    }
    ~scoped_env_value() {
        if (old_)
            ::setenv(name_, old_->c_str(), 1);
        else
            ::unsetenv(name_);
    }
    scoped_env_value(const scoped_env_value&) = delete;
    scoped_env_value& operator=(const scoped_env_value&) = delete;

private:
    const char* name_;
    std::optional<std::string> old_;
};

// Copies a text SDL allocated and frees it; none for null.
std::optional<std::string> take_sdl_text(char* text) {
    if (!text)
        return std::nullopt;
    std::string result(text);
    SDL_free(text);
    return result;
}

}  // namespace

std::string get_base_path() {
    return take_sdl_text(SDL_GetBasePath()).value_or(std::string());
}

std::optional<std::string> xdg_data_home(std::string* why) {
    const auto described = [](const char* name, const char* value) {
        std::string text = std::string(name) + " is ";
        if (!value)
            return text + "not set";
        if (!*value)
            return text + "empty";
        return text + "relative (\"" + value + "\")";
    };
    const char* data_home = std::getenv("XDG_DATA_HOME");
    if (data_home && *data_home == '/')
        return std::string(data_home);
    const char* home = std::getenv("HOME");
    if (home && *home == '/')
        return std::string(home) + (home[std::strlen(home) - 1] == '/' ? "" : "/") + ".local/share";
    if (why)
        *why = described("XDG_DATA_HOME", data_home) + ", " + described("HOME", home);
    return std::nullopt;
}

std::optional<std::string> get_pref_path(const char* organisation, const char* application) {
    // SDL2 takes an empty or relative XDG_DATA_HOME or HOME as it is, placing the directory at
    // the file-system root or below the current one: it is handed the base the rule chose.
    const std::optional<std::string> base = xdg_data_home();
    if (!base)
        return std::nullopt;
    const scoped_env_value chosen("XDG_DATA_HOME", *base);
    return take_sdl_text(SDL_GetPrefPath(organisation, application));
}

bool show_error_message_box(const std::string& title, const std::string& text) {
    return SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title.c_str(), text.c_str(), nullptr) ==
           0;
}

void delay(std::uint32_t ms) {
    SDL_Delay(ms);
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
