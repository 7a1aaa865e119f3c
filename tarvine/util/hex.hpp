#pragma once

#include <cstddef>
#include <string>

namespace tarvine {

// Two lower-case digits per byte, high digit first.
std::string to_hex(const std::string& bytes);

// Appends the two lower-case digits of one byte.
inline void append_hex(std::string& out, unsigned char byte) {
    constexpr char digits[] = "0123456789abcdef";
    out += digits[byte >> 4];
    out += digits[byte & 15];
}

// The value of one ASCII digit 0-9, a-f or A-F; -1 for any other character.
inline int hex_digit_value(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Reads UTF-8 text two code points per byte. Besides 0-9, a-f and A-F it accepts the decimal
// digits of many scripts and a fixed set of look-alikes (O for 0, l for 1, ...). Raises
// tarvine::data_error "Illegal hex digit", utf8::not_enough_room for an odd count of digits,
// and the other UTF-8 decoding errors.
std::string from_hex(const std::string& text);

namespace detail {
// The number of code points accepted as hex digits (for tests).
std::size_t hex_digit_table_size();
}  // namespace detail

}  // namespace tarvine
