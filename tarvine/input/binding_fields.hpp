#pragma once

// What the engine's two binding records (raw_input_channel and sdl_button) share: the same four
// fields and, for the types both have, the same numbers, texts, values and event changes. The
// records themselves are thin layers over these helpers.

#include <cstdint>

namespace tarvine::binding_detail {

// The type numbers both records use alike.
enum : std::int32_t {
    type_none = 0,
    type_key = 1,
    type_raw_key = 2,
    type_mouse_button = 3,
    type_joystick_button = 4,
    type_joystick_hat = 5,
    type_joystick_half_axis = 6,
    type_gamepad_button = 7,
    type_gamepad_half_axis = 8,
};

// The raw input channel's axis thresholds: a half axis is held beyond 16384 either way; a
// stepped axis counts whole steps of 16383 (two at full deflection).
inline constexpr std::int32_t half_axis_threshold = 16384;
inline constexpr std::int32_t axis_step = 16383;

struct binding_fields {
    std::int32_t type = 0;
    std::int32_t device = 0;
    std::int32_t code = 0;
    std::int32_t extra = 0;
};

// Which record's texts: the raw input channel has stepped and whole joystick axes and calls
// gamepads "controller"; the SDL button calls them "gamepad" and reads their axis directions.
enum class binding_kind { raw_input_channel, sdl_button };

}  // namespace tarvine::binding_detail
