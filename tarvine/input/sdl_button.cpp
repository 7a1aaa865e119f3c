/*
 * Carries a four-number binding between its texts and its current value. Texts and presses are
 * left to the shared binding_detail helpers, which get the bare fields. Joystick half axes are
 * worked out here: polling and event translation both go through deflection, so one stick position
 * gives the same fraction either way.
 */
#include "tarvine/input/sdl_button.hpp"

#include <algorithm>

#include "tarvine/core/log.hpp"
#include "tarvine/input/binding_events.hpp"
#include "tarvine/input/binding_state.hpp"
#include "tarvine/input/binding_text.hpp"

namespace tarvine {

namespace {

using namespace binding_detail;

constexpr binding_kind sdl_button_kind = binding_kind::sdl_button;

binding_fields sdl_button_fields(const sdl_button& b) {
    return {b.type, b.device, b.code, b.extra};
}

// The deflection of an axis position in one direction (+1 or -1), 0.0 to 1.0: full deflection
// either way reads 1.0 (-32768 reaches one step further than 32767).
float deflection(std::int32_t position, std::int32_t direction) {
    // In 32 bits -32768 can be negated: direction -1 gives 32768, which the cap below brings to
    // 1.0.
    const std::int32_t toward = direction > 0 ? position : -position;
    return toward > 0 ? static_cast<float>(std::min(1.0, toward / 32767.0)) : 0.0f;
}

}  // namespace

std::string sdl_button::config_name() const {
    return binding_detail::config_name(sdl_button_fields(*this), sdl_button_kind);
}

sdl_button sdl_button::parse(const std::string& text) {
    const auto b = parse_binding(text, sdl_button_kind);
    if (!b) {
        log_message(4, "Unable to parse sdl button: '%s'.", text);
        return sdl_button();
    }
    return sdl_button(b->type, b->device, b->code, b->extra);
}

std::string sdl_button::display_name(bool arrows) const {
    return binding_detail::display_name(sdl_button_fields(*this), arrows, sdl_button_kind);
}

float sdl_button::value() const {
    if (const auto down = button_down(sdl_button_fields(*this)))
        return *down ? 1.0f : 0.0f;
    // Direction 0 names no half and must be stopped here, since deflection would take it as
    // negative.
    if (type == joystick_half_axis && extra != 0)
        return deflection(joystick_axis_position(device, code), extra);
    return 0.0f;
}

std::vector<sdl_button_change> translate_button_event(const sdl::event& e) {
    // The hats' last bits, kept apart from those of the raw input channels' translation.
    static joystick_element_map<std::uint8_t> hats;
    std::vector<sdl_button_change> changes;
    // A list that is present but empty also returns here; only an absent one goes on to the axis
    // check.
    if (const auto presses = translate_presses(e, hats)) {
        for (const auto& [b, pressed] : *presses)
            changes.push_back(
                {sdl_button(b.type, b.device, b.code, b.extra), pressed ? 1.0f : 0.0f});
        return changes;
    }
    if (e.type == sdl::event_type::joystick_axis_motion) {
        if (const auto device = joystick_device(e)) {
            // Both halves are sent because no last position is kept: a jump from 32767 to -32767
            // sends 1.0 for -1 and 0.0 for 1, which releases the old side.
            for (const std::int32_t direction : {-1, 1})
                changes.push_back(
                    {sdl_button(sdl_button::joystick_half_axis, *device, e.axis, direction),
                     deflection(e.value, direction)});
        }
    }
    return changes;
}

}  // namespace tarvine
