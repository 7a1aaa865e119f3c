/*
 * Attaches a virtual device to SDL, opens it and moves its controls through the open handle. The
 * device is remembered by instance id, because SDL's device indices shift as others come and go;
 * detach looks the index up again. A null handle_ marks the device as unplugged, which turns the
 * setters and a second detach into no-ops.
 */
#include "tarvine/libs/sdl/sdl_virtual_joystick.hpp"

#include <SDL.h>

#include "tarvine/libs/sdl/sdl_system.hpp"

namespace tarvine::sdl {

virtual_joystick::virtual_joystick(kind type, const std::string& name) {
    SDL_VirtualJoystickDesc desc;
    // Clears the optional callbacks and the fields that a branch below does not set, such as nhats
    // for a gamepad.
    SDL_zero(desc);
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    if (type == kind::gamepad) {
        desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        desc.naxes = SDL_CONTROLLER_AXIS_MAX;
        desc.nbuttons = SDL_CONTROLLER_BUTTON_DPAD_RIGHT + 1;
    } else {
        desc.type = SDL_JOYSTICK_TYPE_UNKNOWN;
        desc.naxes = 2;
        desc.nbuttons = 4;
        desc.nhats = 1;
    }
    desc.name = name.c_str();
    const int index = SDL_JoystickAttachVirtualEx(&desc);
    if (index < 0)
        raise_sdl_error();
    id_ = SDL_JoystickGetDeviceInstanceID(index);
    handle_ = SDL_JoystickOpen(index);
    if (!handle_) {
        // The destructor does not run when a constructor throws, so the device just attached has
        // to be removed here or it would stay in SDL's list.
        SDL_JoystickDetachVirtual(index);
        raise_sdl_error();
    }
}

virtual_joystick::~virtual_joystick() {
    detach();
}

void virtual_joystick::set_axis(int axis, std::int16_t value) {
    if (handle_ && SDL_JoystickSetVirtualAxis(handle_, axis, value) != 0)
        raise_sdl_error();
}

void virtual_joystick::set_button(int button, bool down) {
    if (handle_ && SDL_JoystickSetVirtualButton(handle_, button, down ? 1 : 0) != 0)
        raise_sdl_error();
}

void virtual_joystick::set_hat(int hat, std::uint8_t value) {
    if (handle_ && SDL_JoystickSetVirtualHat(handle_, hat, value) != 0)
        raise_sdl_error();
}

void virtual_joystick::detach() {
    if (!handle_)
        return;
    const int count = SDL_NumJoysticks();
    for (int index = 0; index < count; ++index) {
        if (SDL_JoystickGetDeviceInstanceID(index) == id_) {
            SDL_JoystickDetachVirtual(index);
            break;
        }
    }
    // Reached whether or not the id was found, so the handle is released even if the device has
    // already left SDL's list.
    SDL_JoystickClose(handle_);
    handle_ = nullptr;
}

}  // namespace tarvine::sdl
