#pragma once

// A second, narrower binding record beside raw_input_channel, with the same fields: keys, mouse
// buttons, joystick buttons, hats and half axes, and gamepad buttons and half axes. Its values
// are fractions (0.0 to 1.0) and its texts call gamepads "gamepad".

#include <compare>
#include <cstdint>
#include <string>
#include <vector>

#include "tarvine/libs/sdl/sdl_event.hpp"

namespace tarvine {

struct sdl_button {
    enum button_type : std::int32_t {
        none = 0,
        key = 1,
        raw_key = 2,
        mouse_button = 3,
        joystick_button = 4,
        joystick_hat = 5,
        joystick_half_axis = 6,
        gamepad_button = 7,
        gamepad_half_axis = 8,
    };

    // Any other number behaves like none. Joysticks are named by their position in the engine's
    // list of open joysticks.
    std::int32_t type = none;
    std::int32_t device = 0;
    std::int32_t code = 0;
    std::int32_t extra = 0;

    sdl_button() = default;
    sdl_button(std::int32_t type, std::int32_t device, std::int32_t code, std::int32_t extra)
        : type(type), device(device), code(code), extra(extra) {}

    friend auto operator<=>(const sdl_button&, const sdl_button&) = default;

    // True for every type but the half axes, none and unknown numbers included.
    bool is_button() const { return type != joystick_half_axis && type != gamepad_half_axis; }
    bool is_gamepad() const { return type == gamepad_button || type == gamepad_half_axis; }
    bool is_joystick() const { return type >= joystick_button && type <= joystick_half_axis; }
    bool is_keyboard() const { return type == key || type == raw_key; }

    std::string config_name() const;
    // Never throws: a text of no form logs "Unable to parse sdl button: '<text>'." and gives
    // none (all fields 0). A joystick or gamepad axis without a direction reads as type none
    // with its device and axis.
    static sdl_button parse(const std::string& text);
    std::string display_name(bool arrows) const;

    // 0.0 to 1.0 from SDL's current state; 0.0 for the gamepad types and none.
    float value() const;
};

struct sdl_button_change {
    sdl_button button;
    float value = 0.0f;

    bool operator==(const sdl_button_change&) const = default;
};

// The changes the event causes: keys, mouse buttons, joystick buttons and hats as for raw input
// channels (1.0 pressed, 0.0 released); a joystick axis always gives its negative and then its
// positive half with the deflection as a fraction. Main thread only.
std::vector<sdl_button_change> translate_button_event(const sdl::event& e);

}  // namespace tarvine
