#pragma once

// Small text operations shared by the fonts, the text layout and the screens. Texts are UTF-8
// byte strings; lengths are counted in bytes.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tarvine::corvel {

// Breaks the text into lines of at most `max` bytes: a line ends at a line feed (which is
// dropped), else at the last space that keeps it within `max` (the spaces after such a break are
// skipped), else it is cut hard at `max` bytes, perhaps inside a UTF-8 sequence. An empty text
// gives one empty line; a final line feed adds none. Raises std::invalid_argument when `max` is
// below 1. Each search stays within the next `max` bytes, so the time is linear in the text.
std::vector<std::string> split_lines(const std::string& text, int max);

// The text with its first "o" + U+0308 COMBINING DIAERESIS replaced by U+00F6; later ones stay.
std::string precompose_o_diaeresis(std::string text);

// The code point that starts at text[i], moving i past it. Texts reach the screen from scripts,
// saved games and controller names cut at a byte limit, so a drawn text must never fail: an
// ill-formed sequence (a stray continuation byte, a truncated, overlong or surrogate sequence,
// a value above U+10FFFF) yields its first byte as its own code and moves i by one.
std::uint32_t next_code_point(std::string_view text, std::size_t& i);

}  // namespace tarvine::corvel
