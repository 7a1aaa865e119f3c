#pragma once

// The size of the game's picture, in canvas pixels: every screen, the world and its views are
// laid out on it, and the display enlarges it to the window (display.hpp).

#include <cstdint>

namespace tarvine::corvel {

inline constexpr std::int32_t canvas_width = 640;
inline constexpr std::int32_t canvas_height = 480;

}  // namespace tarvine::corvel
