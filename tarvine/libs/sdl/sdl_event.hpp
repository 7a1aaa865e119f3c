#pragma once

// SDL's events as a record in the terms of the current SDL interface: its event type numbers,
// key codes and scancodes, and instance ids for every joystick and gamepad event (SDL2 gives a
// device index in its device-added events). Texts are copied out of SDL, which frees its own
// copy of a dropped file's name or text as soon as the event is taken, whoever reads it.

#include <cstdint>
#include <optional>
#include <string>

#include "tarvine/libs/sdl/sdl_platform.hpp"

namespace tarvine::sdl {

enum class event_type : std::uint32_t {
    none = 0,  // an event that the record does not describe
    quit = 0x100,
    key_down = 0x300,
    key_up = 0x301,
    text_input = 0x303,
    mouse_button_down = 0x401,
    mouse_button_up = 0x402,
    joystick_axis_motion = 0x600,
    joystick_hat_motion = 0x602,
    joystick_button_down = 0x603,
    joystick_button_up = 0x604,
    joystick_added = 0x605,
    joystick_removed = 0x606,
    gamepad_axis_motion = 0x650,
    gamepad_button_down = 0x651,
    gamepad_button_up = 0x652,
    gamepad_added = 0x653,
    gamepad_removed = 0x654,
    drop_file = 0x1000,
    drop_text = 0x1001,
};

// Modifier bits of key events.
inline constexpr std::uint16_t keymod_shift = 0x0003;
inline constexpr std::uint16_t keymod_ctrl = 0x00C0;
inline constexpr std::uint16_t keymod_alt = 0x0300;
inline constexpr std::uint16_t keymod_left_alt = 0x0100;
inline constexpr std::uint16_t keymod_right_alt = 0x0200;
inline constexpr std::uint16_t keymod_gui = 0x0C00;

// Each kind of event fills the fields named for it; the others stay 0.
struct event {
    event_type type = event_type::none;
    // Joystick and gamepad events: the device's instance id.
    joystick_id which = 0;
    // Key events.
    std::int32_t key = 0;
    std::int32_t scancode = 0;
    std::uint16_t mod = 0;
    bool repeat = false;
    // Key and button events: pressed (true) or released.
    bool down = false;
    // Mouse (1 = left), joystick or gamepad button.
    std::uint8_t button = 0;
    // Mouse button events: the pointer's place in the window.
    std::int32_t x = 0;
    std::int32_t y = 0;
    // Joystick or gamepad axis, joystick hat.
    std::uint8_t axis = 0;
    std::uint8_t hat = 0;
    // Axis position, or the hat's position bits (1 up, 2 right, 4 down, 8 left).
    std::int16_t value = 0;
    // Typed text, or the dropped file's name or text: SDL's bytes, not checked.
    std::string text;

    bool operator==(const event&) const = default;
};

// The next pending event; none when the queue is empty.
std::optional<event> poll_event();

// Waits for the next event; none only when SDL's events are not running. A quit signal (SIGTERM,
// SIGINT) ends the wait as a quit event within a quarter of a second, whenever it lands.
std::optional<event> wait_event();

// Adds the event to SDL's queue, as a device or the system would. Raises tarvine::error when
// SDL refuses it or SDL2 has no form for it (type none, a text of 32 bytes or more for a text
// event). A device-added event names a connected device; for one that is gone, the event read
// back carries the id -1.
void push_event(const event& e);

}  // namespace tarvine::sdl
