#pragma once

// The current state of the inputs the engine's binding records name, as SDL last saw it.
// Joysticks are named by their position in the engine's list of open joysticks; a position
// without a joystick, and an element the joystick does not have, read as released or 0.

#include <cstdint>
#include <optional>

#include "tarvine/input/binding_fields.hpp"

namespace tarvine::binding_detail {

// Whether the key, raw key, mouse button, joystick button or hat direction is held; none for
// the other types, whose values the records read their own ways.
std::optional<bool> button_down(const binding_fields& b);

std::int32_t joystick_axis_position(std::int32_t device, std::int32_t axis);

}  // namespace tarvine::binding_detail
