#pragma once

// The one open game controller: an SDL joystick, opened through the gamepad interface when SDL
// knows it as a gamepad and as a plain joystick otherwise, never both. The choice is stored in
// the settings as "general"/"controller": "keyboard", empty for the first joystick, or a
// controller name, the joystick's name with " #" and its occurrence among joysticks of that
// name.

#include <functional>
#include <string>

#include "tarvine/libs/sdl/sdl_gamepad.hpp"

namespace tarvine::corvel {
class config_store;
}

namespace tarvine::corvel::input {

class controller {
public:
    // `on_close` runs whenever an open controller closes, whatever closes it: SDL sends no
    // release for what it held.
    explicit controller(std::function<void()> on_close);
    // Leaves the handles alone: SDL may be gone by then. Close while SDL runs.
    ~controller() = default;
    controller(const controller&) = delete;
    controller& operator=(const controller&) = delete;

    // Closes the open joystick or gamepad, if any.
    void close();
    // Closes, then opens the stored choice; stores nothing. A choice that names no connected
    // joystick opens nothing.
    void open_configured(config_store& config);
    // Closes, then opens entry n (from 1) of SDL's joystick list and stores its controller
    // name, also when it does not open; 0 or a number outside the list stores "keyboard".
    void select(int n, config_store& config);

    bool is_open() const { return joystick_ || gamepad_; }
    // The open plain joystick or gamepad; null when none of that kind is open.
    SDL_Joystick* joystick() const { return joystick_; }
    sdl::gamepad* gamepad() const { return gamepad_; }
    bool is_open_joystick(sdl::joystick_id id) const;
    bool is_open_gamepad(sdl::joystick_id id) const;

    // Device names are outside input, so they are made fit for the settings file and the
    // screen: "Joystick" for a missing or empty name, U+FFFD for ill-formed UTF-8, blanks for
    // control characters, then cut to at most 28 bytes on a character boundary.
    static std::string joystick_name(sdl::joystick_id id);
    // joystick_name, " #" and the occurrence in SDL's list (1 for the first of that name).
    static std::string controller_name(sdl::joystick_id id);

private:
    void open(sdl::joystick_id id);

    std::function<void()> on_close_;
    SDL_Joystick* joystick_ = nullptr;
    sdl::gamepad* gamepad_ = nullptr;
};

}  // namespace tarvine::corvel::input
