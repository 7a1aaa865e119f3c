/*
 * Turns an SDL event into the binding changes it causes. Keys and buttons map straight to presses,
 * while a hat event is compared with the bits remembered for that hat. An empty list means a
 * handled event type that changed nothing; no list at all means a type left to the caller.
 */
#include "tarvine/input/binding_events.hpp"

#include "tarvine/app/platform.hpp"

namespace tarvine::binding_detail {

std::optional<std::int32_t> joystick_device(const sdl::event& e) {
    const int position = joystick_position(e.which);
    if (position < 0)
        return std::nullopt;
    return position;
}

std::optional<std::vector<binding_press>> translate_presses(
    const sdl::event& e, joystick_element_map<std::uint8_t>& hats) {
    using sdl::event_type;
    std::vector<binding_press> presses;
    switch (e.type) {
        case event_type::key_down:
        case event_type::key_up: {
            const bool down = e.type == event_type::key_down;
            // One key event yields two changes, so bindings by key and by scancode both see it.
            presses.push_back({{type_key, 0, e.key, 0}, down});
            presses.push_back({{type_raw_key, 0, e.scancode, 0}, down});
            return presses;
        }
        case event_type::mouse_button_down:
        case event_type::mouse_button_up:
            presses.push_back(
                {{type_mouse_button, 0, e.button, 0}, e.type == event_type::mouse_button_down});
            return presses;
        case event_type::joystick_button_down:
        case event_type::joystick_button_up:
            if (const auto device = joystick_device(e))
                presses.push_back({{type_joystick_button, *device, e.button, 0},
                                   e.type == event_type::joystick_button_down});
            return presses;
        case event_type::joystick_hat_motion: {
            const auto device = joystick_device(e);
            // Leaves before the remembered bits are touched.
            if (!device)
                return presses;
            const auto bits = static_cast<std::uint8_t>(e.value);
            // A hat seen for the first time starts at 0, so the bits already set count as new
            // presses.
            std::uint8_t& old = hats[{e.which, e.hat}];
            // Going from 3 to 6 reports 1 released, then 4 pressed; bit 2 is unchanged and gives
            // nothing.
            for (const std::uint8_t bit : {1, 2, 4, 8})
                if ((bits ^ old) & bit)
                    presses.push_back(
                        {{type_joystick_hat, *device, e.hat, bit}, (bits & bit) != 0});
            // Stored after the loop, which still needs the previous bits.
            old = bits;
            return presses;
        }
        default:
            return std::nullopt;
    }
}

}  // namespace tarvine::binding_detail
