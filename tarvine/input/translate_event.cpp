/*
 * Turns an SDL event into changes of raw input channels. translate_event offers the event to
 * translate_presses first and copies out what it returns; otherwise a joystick axis motion goes to
 * translate_axis, if joystick_device finds the joystick. Both paths work with state held in
 * memory(), so the result also depends on earlier events.
 */
#include "tarvine/input/translate_event.hpp"

#include "tarvine/input/binding_events.hpp"

namespace tarvine {

namespace {

using namespace binding_detail;

struct axis_memory {
    joystick_element_map<std::uint8_t> hats;
    joystick_element_map<std::int32_t> half_axes;  // -1, 0 or +1
    joystick_element_map<std::int32_t> steps;      // -2 to +2
};

axis_memory& memory() {
    static axis_memory m;
    return m;
}

std::int32_t sign(std::int32_t x) {
    return (x > 0) - (x < 0);
}

void translate_axis(const sdl::event& e, std::int32_t device, std::vector<raw_input_change>& out) {
    using channel = raw_input_channel;
    const std::int32_t v = e.value;
    out.push_back({channel(channel::joystick_axis, device, e.axis, 0), v});

    // Keyed by the event's which and not by device, so the stored state is not tied to a position
    // in the list of open joysticks.
    std::int32_t& old_direction = memory().half_axes[{e.which, e.axis}];
    const std::int32_t direction = v < -half_axis_threshold ? -1 : v > half_axis_threshold ? 1 : 0;
    if (direction != old_direction) {
        if (old_direction != 0)
            out.push_back({channel(channel::joystick_half_axis, device, e.axis, old_direction), 0});
        if (direction != 0)
            out.push_back({channel(channel::joystick_half_axis, device, e.axis, direction), 1});
        old_direction = direction;
    }

    std::int32_t& old_step = memory().steps[{e.which, e.axis}];
    // Division rounds towards zero, so less than one axis_step either way is step 0. From step 2
    // to 1 the channel gets the single value 1; from 1 to -1 the plus channel gets 0, then the
    // minus channel 1.
    const std::int32_t step = v / axis_step;
    if (step != old_step) {
        // A change of size within one direction is a new value of the same channel.
        if (old_step != 0 && sign(step) != sign(old_step))
            out.push_back(
                {channel(channel::joystick_stepped_axis, device, e.axis, sign(old_step)), 0});
        if (step != 0)
            out.push_back({channel(channel::joystick_stepped_axis, device, e.axis, sign(step)),
                           step < 0 ? -step : step});
        old_step = step;
    }
}

}  // namespace

std::vector<raw_input_change> translate_event(const sdl::event& e) {
    std::vector<raw_input_change> changes;
    // A result without changes ends the work too; only an empty optional goes on to the axis.
    if (const auto presses = translate_presses(e, memory().hats)) {
        for (const auto& [b, pressed] : *presses)
            changes.push_back({raw_input_channel(b.type, b.device, b.code, b.extra), pressed});
        return changes;
    }
    if (e.type == sdl::event_type::joystick_axis_motion)
        if (const auto device = joystick_device(e))
            translate_axis(e, *device, changes);
    return changes;
}

}  // namespace tarvine
