/*
 * Turns one input record into its configuration text, display name or current reading, and reads
 * the text back. The text work goes to the shared binding_detail helpers, which get the record's
 * four fields and one fixed kind. A reading is asked of button_down first, and the axis types it
 * leaves open are worked out here.
 */
#include "tarvine/input/raw_input_channel.hpp"

#include "tarvine/core/log.hpp"
#include "tarvine/input/binding_state.hpp"
#include "tarvine/input/binding_text.hpp"

namespace tarvine {

namespace {

using binding_detail::binding_fields;
using binding_detail::binding_kind;

constexpr binding_kind kind = binding_kind::raw_input_channel;

binding_fields fields(const raw_input_channel& c) {
    return {c.type, c.device, c.code, c.extra};
}

}  // namespace

bool raw_input_channel::is_joystick() const {
    // Listed one by one because gamepad types 7 and 8 lie between joystick types 6 and 9, so a
    // range test would let them in.
    return type == joystick_button || type == joystick_hat || type == joystick_half_axis ||
           type == joystick_stepped_axis || type == joystick_axis;
}

bool raw_input_channel::is_gamepad() const {
    return type == gamepad_button || type == gamepad_half_axis || type == gamepad_stepped_axis ||
           type == gamepad_axis;
}

std::string raw_input_channel::config_name() const {
    return binding_detail::config_name(fields(*this), kind);
}

raw_input_channel raw_input_channel::parse(const std::string& text) {
    const auto b = binding_detail::parse_binding(text, kind);
    if (!b) {
        log_message(4, "Unable to parse raw input channel: '%s'.", text);
        return raw_input_channel();
    }
    return raw_input_channel(b->type, b->device, b->code, b->extra);
}

std::string raw_input_channel::display_name(bool arrows) const {
    return binding_detail::display_name(fields(*this), arrows, kind);
}

std::int32_t raw_input_channel::value() const {
    using namespace binding_detail;
    // A button that is not held returns 0 here too; the switch sees only types for which
    // button_down has no answer.
    if (const auto down = button_down(fields(*this)))
        return *down;
    switch (type) {
        case joystick_half_axis: {
            const std::int32_t v = joystick_axis_position(device, code);
            // Strict on both sides: a position exactly on the threshold reads 0.
            if (extra > 0)
                return v > half_axis_threshold;
            if (extra < 0)
                return v < -half_axis_threshold;
            return 0;
        }
        case joystick_stepped_axis: {
            const std::int32_t v = extra < 0 ? -joystick_axis_position(device, code)
                                             : joystick_axis_position(device, code);
            // Counts whole steps: axis_step - 1 gives 0, axis_step gives 1. A push the other way
            // is negative here and gives 0, not a negative count.
            return v > axis_step - 1 ? v / axis_step : 0;
        }
        case joystick_axis:
            return joystick_axis_position(device, code);
        default:
            return 0;
    }
}

}  // namespace tarvine
