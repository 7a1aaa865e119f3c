#pragma once

// Key codes of the keys the game reacts to by themselves, outside the actions' bindings, as
// Input::next_key hands them out.

#include <cstdint>

namespace tarvine::corvel::key_code {

inline constexpr std::int32_t f1 = 0x4000003A;
inline constexpr std::int32_t f11 = 0x40000044;
inline constexpr std::int32_t f12 = 0x40000045;

}  // namespace tarvine::corvel::key_code
