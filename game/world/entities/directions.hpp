#pragma once

// The eight directions of the world, numbered clockwise from up (y grows downward): 0 up,
// 1 up-right, 2 right, 3 down-right, 4 down, 5 down-left, 6 left, 7 up-left. A distance n in a
// direction moves n fine units along each axis the direction moves on, so a diagonal step of n
// covers n in x and n in y.

#include <array>
#include <cstdint>

namespace tarvine::corvel {

inline constexpr std::int32_t direction_up = 0;
inline constexpr std::int32_t direction_up_right = 1;
inline constexpr std::int32_t direction_right = 2;
inline constexpr std::int32_t direction_down_right = 3;
inline constexpr std::int32_t direction_down = 4;
inline constexpr std::int32_t direction_down_left = 5;
inline constexpr std::int32_t direction_left = 6;
inline constexpr std::int32_t direction_up_left = 7;

inline constexpr std::array<std::int32_t, 8> direction_dx{0, 1, 1, 1, 0, -1, -1, -1};
inline constexpr std::array<std::int32_t, 8> direction_dy{-1, -1, 0, 1, 1, 1, 0, -1};

constexpr bool is_direction(std::int32_t dir) noexcept {
    return dir >= 0 && dir <= 7;
}

constexpr std::int32_t opposite_direction(std::int32_t dir) noexcept {
    return dir ^ 4;
}

}  // namespace tarvine::corvel
