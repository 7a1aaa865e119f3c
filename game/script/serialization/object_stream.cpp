#include "game/script/serialization/object_stream.hpp"

namespace tarvine::corvel::object_stream {

// The bytes are pushed one by one as they are encoded: appending a number's few bytes in one
// piece calls on memcpy, which costs more than the pushes, and most numbers of a saved game take
// one byte. The writers make room beforehand, so that no push grows the string.

void append_signed(std::string& out, std::int64_t v) {
    // Right shifts of negative numbers keep the sign (C++20), which is what the encoding wants.
    if (v >= 0) {
        for (; v >= 64; v >>= 7)
            out.push_back(static_cast<char>((v & 0x7F) | 0x80));
        out.push_back(static_cast<char>(v));
    } else {
        for (; v < -64; v >>= 7)
            out.push_back(static_cast<char>((v & 0x7F) | 0x80));
        out.push_back(static_cast<char>(v & 0x7F));
    }
}

void append_unsigned(std::string& out, std::uint64_t v) {
    for (; v >= 64; v >>= 7)
        out.push_back(static_cast<char>((v & 0x7F) | 0x80));
    out.push_back(static_cast<char>(v));
}

}  // namespace tarvine::corvel::object_stream
