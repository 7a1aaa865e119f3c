/*
 * Splits text into lines by byte count, joins one decomposed letter and decodes UTF-8 a code point
 * at a time. The functions share no state and do not call one another; the only position kept
 * between calls is the index the caller passes to the decoder.
 */
#include "game/ui/text_utils.hpp"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace tarvine::corvel {

std::vector<std::string> split_lines(const std::string& text, int max) {
    if (max < 1)
        throw std::invalid_argument("split_lines: the line length must be at least 1, not " +
                                    std::to_string(max));
    const std::size_t n = text.size();
    const std::size_t limit = static_cast<std::size_t>(max);
    std::vector<std::string> lines;
    std::size_t p = 0;
    for (;;) {
        // A line feed within max bytes of p ends the line.
        if (p < n) {
            // The extra byte lets a line feed right after a full line end that line: with max 3,
            // "abc\ndef" gives "abc" and "def", with no empty line between them.
            const std::size_t window = std::min(n - p, limit + 1);
            if (const void* lf = std::memchr(text.data() + p, '\n', window)) {
                const std::size_t q = static_cast<const char*>(lf) - text.data();
                lines.push_back(text.substr(p, q - p));
                p = q + 1;
                if (p >= n)
                    break;
                continue;
            }
        }
        // p never passes n, so the subtraction cannot wrap. An empty text comes here at once and
        // gives its one empty line.
        if (n - p <= limit) {
            lines.push_back(text.substr(p));
            break;
        }
        // The last space in (p, p + max]: a space exactly at p + max allows a full line.
        std::size_t s = p + limit;
        // More than limit bytes remain, so text[s] exists. A space at p itself does not count, as
        // breaking there would give an empty line.
        while (s > p && text[s] != ' ')
            --s;
        if (s > p) {
            lines.push_back(text.substr(p, s - p));
            p = s + 1;
            while (p < n && text[p] == ' ')
                ++p;
        } else {
            lines.push_back(text.substr(p, limit));
            p += limit;
        }
        if (p >= n)
            break;
    }
    return lines;
}

std::string precompose_o_diaeresis(std::string text) {
    const std::size_t at = text.find("o\xcc\x88");
    if (at != std::string::npos)
        text.replace(at, 3, "\xc3\xb6");
    return text;
}

std::uint32_t next_code_point(std::string_view text, std::size_t& i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const std::uint32_t lead = byte(i);
    std::size_t length;
    std::uint32_t code;
    // The range the second byte must lie in excludes overlong forms, surrogates and values
    // above U+10FFFF.
    unsigned char low = 0x80, high = 0xbf;
    if (lead < 0x80) {
        ++i;
        return lead;
    } else if (lead >= 0xc2 && lead <= 0xdf) {
        length = 2;
        code = lead & 0x1f;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3;
        code = lead & 0x0f;
        if (lead == 0xe0)
            low = 0xa0;
        else if (lead == 0xed)
            high = 0x9f;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4;
        code = lead & 0x07;
        if (lead == 0xf0)
            low = 0x90;
        else if (lead == 0xf4)
            high = 0x8f;
    } else {
        ++i;
        return lead;
    }
    // Checked before any continuation byte is read. The caller must pass i below the text's size,
    // since the lead byte is read unchecked.
    if (text.size() - i < length) {
        ++i;
        return lead;
    }
    for (std::size_t k = 1; k < length; ++k) {
        const unsigned char c = byte(i + k);
        if (k == 1 ? (c < low || c > high) : (c & 0xc0) != 0x80) {
            ++i;
            return lead;
        }
        // Each continuation byte adds six bits: c3 b6 gives 3, then 3 << 6 | 0x36 = 0xf6.
        code = code << 6 | (c & 0x3f);
    }
    i += length;
    return code;
}

}  // namespace tarvine::corvel
