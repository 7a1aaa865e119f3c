/*
 * Answers whether the input a binding names is held now, by asking SDL at the moment of the call
 * and keeping no state here. The binding's type picks the query, and joystick queries first look
 * up the open joystick at the given position.
 */
#include "tarvine/input/binding_state.hpp"

#include "tarvine/app/platform.hpp"
#include "tarvine/libs/sdl/sdl_joystick.hpp"
#include "tarvine/libs/sdl/sdl_keyboard.hpp"
#include "tarvine/libs/sdl/sdl_mouse.hpp"

namespace tarvine::binding_detail {

namespace {

// SDL's button mask has one bit for each of buttons 1 to 32.
constexpr std::int32_t mouse_buttons = 32;

// The held state is looked up by scancode, so the key is first mapped to one.
bool key_down(std::int32_t key) {
    return sdl::is_scancode_down(sdl::get_scancode_from_key(key));
}

bool raw_key_down(std::int32_t scancode) {
    return sdl::is_scancode_down(scancode);
}

bool mouse_button_down(std::int32_t button) {
    // Checked before the shift below, where a count outside 0 to 31 would be undefined.
    if (button < 1 || button > mouse_buttons)
        return false;
    // Button 1 is bit 0, so button 3 tests bit 2.
    return (sdl::get_mouse_buttons() >> (button - 1)) & 1u;
}

bool joystick_button_down(std::int32_t device, std::int32_t button) {
    SDL_Joystick* joystick = get_joystick(device);
    // The null test comes first, so a position without a joystick reads as released and SDL is not
    // asked.
    return joystick && sdl::get_joystick_button(joystick, button);
}

// True when the hat's position shares a bit with the low byte of `directions`.
bool joystick_hat_matches(std::int32_t device, std::int32_t hat, std::int32_t directions) {
    SDL_Joystick* joystick = get_joystick(device);
    return joystick && (sdl::get_joystick_hat(joystick, hat) & (directions & 0xFF)) != 0;
}

}  // namespace

// No value is different from false: it tells the caller that the type is not one of these five and
// must be read another way.
std::optional<bool> button_down(const binding_fields& b) {
    switch (b.type) {
        case type_key:
            return key_down(b.code);
        case type_raw_key:
            return raw_key_down(b.code);
        case type_mouse_button:
            return mouse_button_down(b.code);
        case type_joystick_button:
            return joystick_button_down(b.device, b.code);
        case type_joystick_hat:
            return joystick_hat_matches(b.device, b.code, b.extra);
        default:
            return std::nullopt;
    }
}

std::int32_t joystick_axis_position(std::int32_t device, std::int32_t axis) {
    SDL_Joystick* joystick = get_joystick(device);
    return joystick ? sdl::get_joystick_axis(joystick, axis) : 0;
}

}  // namespace tarvine::binding_detail
