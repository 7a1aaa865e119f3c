#include "game/script/serialization/object_stream.hpp"

namespace tarvine::corvel::object_stream {

// Each number is encoded aside and appended in one piece: a string grown a byte at a time
// checks its room and ends itself anew for every byte, for millions of numbers in a saved game.

void append_signed(std::string& out, std::int64_t v) {
    char bytes[max_varint_bytes];
    std::size_t n = 0;
    // Right shifts of negative numbers keep the sign (C++20), which is what the encoding wants.
    if (v >= 0) {
        while (v >= 64) {
            bytes[n++] = static_cast<char>((v & 0x7F) | 0x80);
            v >>= 7;
        }
        bytes[n++] = static_cast<char>(v);
    } else {
        while (v < -64) {
            bytes[n++] = static_cast<char>((v & 0x7F) | 0x80);
            v >>= 7;
        }
        bytes[n++] = static_cast<char>(v & 0x7F);
    }
    out.append(bytes, n);
}

void append_unsigned(std::string& out, std::uint64_t v) {
    char bytes[max_varint_bytes];
    std::size_t n = 0;
    while (v >= 64) {
        bytes[n++] = static_cast<char>((v & 0x7F) | 0x80);
        v >>= 7;
    }
    bytes[n++] = static_cast<char>(v);
    out.append(bytes, n);
}

}  // namespace tarvine::corvel::object_stream
