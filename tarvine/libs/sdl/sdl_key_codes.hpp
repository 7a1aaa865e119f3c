#pragma once

// Key codes, in the numbers of the current SDL interface, of the keys the game names in its
// code: its default bindings, the keys that screens and the text field read by themselves, and
// the keys tests press. A letter's or a digit's code is its lower-case character ('z', '0').

#include <cstdint>

namespace tarvine::sdl {

inline constexpr std::int32_t key_backspace = 0x08;
inline constexpr std::int32_t key_tab = 0x09;
inline constexpr std::int32_t key_return = 0x0D;
inline constexpr std::int32_t key_escape = 0x1B;
inline constexpr std::int32_t key_space = 0x20;
inline constexpr std::int32_t key_delete = 0x7F;

inline constexpr std::int32_t key_f1 = 0x4000003A;
inline constexpr std::int32_t key_f4 = 0x4000003D;
inline constexpr std::int32_t key_f11 = 0x40000044;
inline constexpr std::int32_t key_f12 = 0x40000045;

inline constexpr std::int32_t key_home = 0x4000004A;
inline constexpr std::int32_t key_page_up = 0x4000004B;
inline constexpr std::int32_t key_end = 0x4000004D;
inline constexpr std::int32_t key_page_down = 0x4000004E;
inline constexpr std::int32_t key_right = 0x4000004F;
inline constexpr std::int32_t key_left = 0x40000050;
inline constexpr std::int32_t key_down = 0x40000051;
inline constexpr std::int32_t key_up = 0x40000052;

inline constexpr std::int32_t key_keypad_enter = 0x40000058;
inline constexpr std::int32_t key_keypad_2 = 0x4000005A;
inline constexpr std::int32_t key_keypad_4 = 0x4000005C;
inline constexpr std::int32_t key_keypad_6 = 0x4000005E;
inline constexpr std::int32_t key_keypad_8 = 0x40000060;

inline constexpr std::int32_t key_left_ctrl = 0x400000E0;
inline constexpr std::int32_t key_left_shift = 0x400000E1;
inline constexpr std::int32_t key_left_alt = 0x400000E2;
inline constexpr std::int32_t key_right_ctrl = 0x400000E4;
inline constexpr std::int32_t key_right_shift = 0x400000E5;
inline constexpr std::int32_t key_right_alt = 0x400000E6;

}  // namespace tarvine::sdl
