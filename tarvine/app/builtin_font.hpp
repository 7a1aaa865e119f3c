#pragma once

// A small font compiled into the program, for what it must show before any data is read or when
// no font of the system can be had: the printable ASCII characters drawn on a grid of 5 columns
// by 9 rows, the last two below the baseline.

#include <array>
#include <cstdint>

namespace tarvine {

inline constexpr int builtin_glyph_width = 5;
inline constexpr int builtin_glyph_height = 9;

// One glyph's rows from the top; bit 4 of a row is its leftmost column. A byte outside the
// printable ASCII range (0x20 to 0x7e) is drawn as "?".
using builtin_glyph = std::array<std::uint8_t, builtin_glyph_height>;
builtin_glyph builtin_font_glyph(char c);

}  // namespace tarvine
