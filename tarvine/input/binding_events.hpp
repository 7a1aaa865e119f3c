#pragma once

// The changes both binding records take alike from SDL's events: keys, mouse buttons, joystick
// buttons and hats. Joystick changes carry the joystick's position in the engine's list of open
// joysticks, the number a binding keeps across reconnections (SDL's instance id changes with
// each); an event of a joystick not in the list changes nothing.

#include <cstdint>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "tarvine/input/binding_fields.hpp"
#include "tarvine/libs/sdl/sdl_event.hpp"

namespace tarvine::binding_detail {

struct binding_press {
    binding_fields binding;
    bool pressed;
};

// Remembered state per (joystick instance id, element): a joystick that goes away keeps its
// entries, and a reconnected one gets a new id.
template <typename T>
using joystick_element_map = std::map<std::pair<std::int32_t, std::int32_t>, T>;

// The joystick's position in the engine's list; none when the list does not hold it.
std::optional<std::int32_t> joystick_device(const sdl::event& e);

// The changes of a key, mouse-button, joystick-button or hat event (a hat reports each of the
// bits 1, 2, 4, 8 that changed, in that order, and its bits are remembered in `hats`); none for
// any other event.
std::optional<std::vector<binding_press>> translate_presses(
    const sdl::event& e, joystick_element_map<std::uint8_t>& hats);

}  // namespace tarvine::binding_detail
