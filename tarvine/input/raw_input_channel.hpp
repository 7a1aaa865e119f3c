#pragma once

// One physical input that a control can be bound to: a key, a mouse button, a joystick button,
// one direction of a joystick hat or axis, a whole or stepped joystick axis, a gamepad button.
// A plain value with a configuration text that reads back as the same record, and a readable
// name for display.

#include <compare>
#include <cstdint>
#include <string>

namespace tarvine {

struct raw_input_channel {
    enum channel_type : std::int32_t {
        none = 0,
        key = 1,                 // code: SDL key code
        raw_key = 2,             // code: SDL scancode
        mouse_button = 3,        // code: 1 left, 2 middle, 3 right, ...
        joystick_button = 4,     // code: button
        joystick_hat = 5,        // code: hat; extra: direction bits (1 up, 2 right, 4 down, 8 left)
        joystick_half_axis = 6,  // code: axis; extra: +1 or -1
        gamepad_button = 7,      // code: SDL gamepad button
        gamepad_half_axis = 8,   // named only
        joystick_stepped_axis = 9,  // code: axis; extra: +1 or -1
        gamepad_stepped_axis = 10,  // named only
        joystick_axis = 11,         // code: axis
        gamepad_axis = 12,          // named only
    };

    // Any other number behaves like none. Joystick and gamepad channels name the device by
    // its position in the engine's list of open joysticks.
    std::int32_t type = none;
    std::int32_t device = 0;
    std::int32_t code = 0;
    std::int32_t extra = 0;

    raw_input_channel() = default;
    raw_input_channel(std::int32_t type, std::int32_t device, std::int32_t code, std::int32_t extra)
        : type(type), device(device), code(code), extra(extra) {}

    // Field by field, in order, as signed numbers; sets rely on this order.
    friend auto operator<=>(const raw_input_channel&, const raw_input_channel&) = default;

    // Channels whose value is 0 or 1.
    bool is_button() const { return type >= key && type <= gamepad_half_axis; }
    bool is_stepped() const {
        return type == joystick_stepped_axis || type == gamepad_stepped_axis;
    }
    bool is_axis() const { return type == joystick_axis || type == gamepad_axis; }
    bool is_joystick() const;
    bool is_gamepad() const;

    // Empty for types without a text (none, the gamepad axes, unknown numbers).
    std::string config_name() const;
    // Never throws: a text of no form logs "Unable to parse raw input channel: '<text>'." and
    // gives none (all fields 0); the empty text gives none silently.
    static raw_input_channel parse(const std::string& text);
    // Hat directions as arrows or as words.
    std::string display_name(bool arrows) const;

    // The current value from SDL's state: 0 or 1 for buttons (a key or raw key held, ...), 0 to 2
    // for a stepped axis, the position (-32768 to 32767) for a whole axis, 0 for other types.
    std::int32_t value() const;
};

// The name of a hat position ("left up", or "↖" with arrows); "undefined" or "?" for a value
// that is not one.
const char* hat_direction_name(std::int32_t direction, bool arrows);

}  // namespace tarvine
