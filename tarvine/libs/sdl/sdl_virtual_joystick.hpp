#pragma once

// A joystick or gamepad that exists only in SDL, for tests of code that handles controllers
// (SDL's dummy drivers serve it without any device). It comes and goes like a device being
// plugged in and out, and its axes, buttons and hats move when told, each change reaching SDL's
// event queue at the next poll. The joystick subsystem must be running for its whole life.

#include <cstdint>
#include <string>

#include "tarvine/libs/sdl/sdl_platform.hpp"

namespace tarvine::sdl {

class virtual_joystick {
public:
    enum class kind { joystick, gamepad };

    // A gamepad has the 6 axes and 15 buttons (up to the d-pad) that SDL maps for it; a plain
    // joystick has 2 axes, 4 buttons and 1 hat. Raises tarvine::error when SDL refuses.
    virtual_joystick(kind type, const std::string& name);
    // Unplugs it, unless it was unplugged before.
    ~virtual_joystick();
    virtual_joystick(const virtual_joystick&) = delete;
    virtual_joystick& operator=(const virtual_joystick&) = delete;

    joystick_id id() const { return id_; }

    void set_axis(int axis, std::int16_t value);
    void set_button(int button, bool down);
    void set_hat(int hat, std::uint8_t value);

    // Unplugs it: SDL reports its controls centred and released, then its removal. Moves after
    // that do nothing.
    void detach();

private:
    joystick_id id_;
    // Held open: SDL takes changes of a virtual device only through an open handle.
    SDL_Joystick* handle_;
};

}  // namespace tarvine::sdl
