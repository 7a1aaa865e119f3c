/*
 * Escapes bytes as percent sequences and turns them back, in one pass from left to right. The two
 * decoders differ only in how they treat a percent sign followed by characters that are not hex
 * digits.
 */
#include "tarvine/util/percent.hpp"

#include "tarvine/util/hex.hpp"

#include <bitset>

namespace tarvine {

std::string percent_encode(std::string_view text, const char* extra) {
    std::bitset<128> escaped;
    for (int c = 0; c < 0x20; ++c)
        escaped.set(static_cast<std::size_t>(c));
    escaped.set('%');
    escaped.set(0x7F);
    // A null `extra` adds nothing to the set.
    for (const char* p = extra; p && *p; ++p) {
        if (static_cast<unsigned char>(*p) < 0x80)
            escaped.set(static_cast<unsigned char>(*p));
    }

    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const auto b = static_cast<unsigned char>(c);
        // The range test must come first: the set has 128 entries, and test() throws beyond them.
        if (b >= 0x80 || escaped.test(b)) {
            out += '%';
            append_hex(out, b);
        } else {
            out += c;
        }
    }
    return out;
}

std::string percent_decode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && hex_digit_value(text[i + 1]) >= 0 &&
            hex_digit_value(text[i + 2]) >= 0) {
            // "%41" gives 4 * 16 + 1 = 65, "A". Decoded bytes are not scanned again, so "%2541"
            // becomes "%41".
            out +=
                static_cast<char>(hex_digit_value(text[i + 1]) * 16 + hex_digit_value(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::string percent_decode_lenient(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            const int high = hex_digit_value(text[i + 1]);
            const int low = hex_digit_value(text[i + 2]);
            // "%4G" gives 4 * 16 + 0 = 64, "@", where percent_decode would copy it.
            out += static_cast<char>((high < 0 ? 0 : high) * 16 + (low < 0 ? 0 : low));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

}  // namespace tarvine
