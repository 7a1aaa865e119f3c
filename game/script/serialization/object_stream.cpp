#include "game/script/serialization/object_stream.hpp"

namespace tarvine::corvel::object_stream {

void append_signed(std::string& out, std::int64_t v) {
    // Right shifts of negative numbers keep the sign (C++20), which is what the encoding wants.
    if (v >= 0) {
        while (v >= 64) {
            out.push_back(static_cast<char>((v & 0x7F) | 0x80));
            v >>= 7;
        }
        out.push_back(static_cast<char>(v));
    } else {
        while (v < -64) {
            out.push_back(static_cast<char>((v & 0x7F) | 0x80));
            v >>= 7;
        }
        out.push_back(static_cast<char>(v & 0x7F));
    }
}

void append_unsigned(std::string& out, std::uint64_t v) {
    while (v >= 64) {
        out.push_back(static_cast<char>((v & 0x7F) | 0x80));
        v >>= 7;
    }
    out.push_back(static_cast<char>(v));
}

}  // namespace tarvine::corvel::object_stream
