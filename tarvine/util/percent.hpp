#pragma once

#include <string>
#include <string_view>

namespace tarvine {

// Writes "%" and two lower-case hex digits for 0x00-0x1F, "%", 0x7F, every byte from 0x80 up
// and every character of `extra` below 0x80 (paths pass "|&"); copies every other byte.
std::string percent_encode(std::string_view text, const char* extra);

// "%" and two hex digits of either case become that byte; anything else is copied.
std::string percent_decode(std::string_view text);

// Every "%" takes the two characters after it, a non-digit counting as 0. A "%" with fewer
// than two characters after it is copied with them unchanged.
std::string percent_decode_lenient(std::string_view text);

}  // namespace tarvine
