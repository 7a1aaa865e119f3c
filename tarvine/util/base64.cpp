/*
 * Turns bytes into base64 text with 64 characters to the line, and such text back into bytes.
 * Encoding packs three bytes into a 24-bit group and cuts it into four six-bit indices into one
 * table. Decoding maps each character to six bits, gathers them in an accumulator and emits a byte
 * as soon as eight are there. The two directions keep no state between calls.
 */
#include "tarvine/util/base64.hpp"

#include "tarvine/core/error.hpp"

#include <boost/throw_exception.hpp>

#include <cstdint>

namespace tarvine {

namespace {

const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

[[noreturn]] void illegal_character() {
    BOOST_THROW_EXCEPTION(data_error("Illegal base64 character"));
}

// The six-bit value of one character; -1 for characters that are skipped.
int decode_value(char c) {
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+' || c == '-')
        return 62;
    if (c == '/' || c == '_')
        return 63;
    if (c == ' ' || c == '\n' || c == '\r')
        return -1;
    illegal_character();
}

}  // namespace

std::string base64_encode(const std::string& bytes) {
    std::string out;
    out.reserve(bytes.size() / 3 * 4 + bytes.size() / 48 + 6);
    int line = 0;
    std::size_t i = 0;
    for (; i < bytes.size(); i += 3) {
        const std::size_t left = bytes.size() - i;
        // Going through unsigned char keeps a byte such as 0xFF at 255; a negative char would
        // spread its sign bits over the rest of the group.
        std::uint32_t group = std::uint32_t{static_cast<unsigned char>(bytes[i])} << 16;
        if (left > 1)
            group |= std::uint32_t{static_cast<unsigned char>(bytes[i + 1])} << 8;
        if (left > 2)
            group |= static_cast<unsigned char>(bytes[i + 2]);
        out += alphabet[(group >> 18) & 63];
        out += alphabet[(group >> 12) & 63];
        out += left > 1 ? alphabet[(group >> 6) & 63] : '=';
        out += left > 2 ? alphabet[group & 63] : '=';
        line += 4;
        if (line == 64) {
            out += '\n';
            line = 0;
        }
    }
    // Input of exactly 48 bytes has just had its newline in the loop, and empty input stays an
    // empty string.
    if (line != 0)
        out += '\n';
    return out;
}

std::string base64_decode(const std::string& text) {
    std::string out;
    out.reserve(text.size() / 4 * 3 + 3);
    std::uint32_t bits = 0;
    int pending = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '=') {
            for (++i; i < text.size(); ++i) {
                if (text[i] != '=' && text[i] != '\n')
                    illegal_character();
            }
            break;
        }
        const int value = decode_value(c);
        if (value < 0)
            continue;
        // Bits already emitted stay above the pending ones and are masked off or shifted out
        // later. For "TQ", 19 and 16 give 1232 with 12 bits pending; shifting by 4 yields 77, "M",
        // and the last four bits are dropped.
        bits = (bits << 6) | static_cast<std::uint32_t>(value);
        pending += 6;
        if (pending >= 8) {
            pending -= 8;
            out += static_cast<char>((bits >> pending) & 0xFF);
        }
    }
    return out;
}

}  // namespace tarvine
