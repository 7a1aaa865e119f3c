#include "tarvine/util/normalize_text.hpp"

#include "tarvine/core/log.hpp"
#include "tarvine/core/utf8_repair.hpp"
#include "tarvine/util/hex.hpp"

#include <utf8.h>

#include <algorithm>
#include <cstring>

namespace tarvine {

namespace {

// Bytes of context on each side of the first bad byte in the report. The whole file would
// flood the log, and its bad bytes cannot go to the log (which only takes valid UTF-8).
constexpr std::size_t excerpt_context = 32;

bool is_continuation(unsigned char c) {
    return (c & 0xC0) == 0x80;
}

// A printable, single-line, valid UTF-8 rendering of the bytes around `fault`: invalid
// sequences and control bytes become \xNN escapes.
std::string invalid_text_excerpt(const std::string& text, std::size_t fault) {
    std::size_t begin = fault > excerpt_context ? fault - excerpt_context : 0;
    std::size_t end = std::min(text.size(), fault + excerpt_context);
    // Whole characters only at the edges, where that costs at most three bytes.
    for (int i = 0; i < 3 && begin > 0 && is_continuation(static_cast<unsigned char>(text[begin]));
         ++i)
        --begin;
    for (int i = 0;
         i < 3 && end < text.size() && is_continuation(static_cast<unsigned char>(text[end])); ++i)
        ++end;

    std::string out;
    if (begin > 0)
        out += "...";
    const auto escape = [&](unsigned char c) {
        out += "\\x";
        append_hex(out, c);
    };
    auto it = text.begin() + static_cast<std::ptrdiff_t>(begin);
    const auto stop = text.begin() + static_cast<std::ptrdiff_t>(end);
    while (it != stop) {
        // Control bytes are single bytes in UTF-8, so escaping them inside a valid run is safe.
        const auto bad = utf8::find_invalid(it, stop);
        for (; it != bad; ++it) {
            const auto c = static_cast<unsigned char>(*it);
            if (c < 0x20 || c == 0x7F)
                escape(c);
            else
                out += *it;
        }
        if (it != stop)
            escape(static_cast<unsigned char>(*it++));
    }
    if (end < text.size())
        out += "...";
    return out;
}

std::string utf16_bytes_to_utf8(const std::string& text, bool big_endian) {
    std::u16string units;
    units.reserve(text.size() / 2);
    for (std::size_t i = 2; i + 1 < text.size(); i += 2) {
        const auto a = static_cast<unsigned char>(text[i]);
        const auto b = static_cast<unsigned char>(text[i + 1]);
        units.push_back(static_cast<char16_t>(big_endian ? (a << 8) | b : (b << 8) | a));
    }
    std::string out;
    out.reserve(units.size());
    utf8::utf16to8(units.begin(), units.end(), std::back_inserter(out));
    return out;
}

}  // namespace

std::string normalize_text(std::string text) {
    const auto starts_with = [&](const char* mark) {
        return text.size() >= std::strlen(mark) && text.compare(0, std::strlen(mark), mark) == 0;
    };
    if (starts_with("\xEF\xBB\xBF"))
        text.erase(0, 3);
    else if (starts_with("\xFF\xFE"))
        text = utf16_bytes_to_utf8(text, false);
    else if (starts_with("\xFE\xFF"))
        text = utf16_bytes_to_utf8(text, true);

    if (const std::size_t bad = find_invalid_utf8(text); bad != text.size())
        log_message(4, "Invalid utf8: %s", invalid_text_excerpt(text, bad));

    // CR LF and lone CR become LF, compacted in place. Most texts have no CR at all, so the
    // copy starts at the first one.
    char* const data = text.data();
    const std::size_t size = text.size();
    const void* first_cr = std::memchr(data, '\r', size);
    if (!first_cr)
        return text;
    std::size_t read = static_cast<std::size_t>(static_cast<const char*>(first_cr) - data);
    std::size_t write = read;
    while (read < size) {
        const char c = data[read++];
        if (c == '\r') {
            data[write++] = '\n';
            if (read < size && data[read] == '\n')
                ++read;
        } else {
            data[write++] = c;
        }
    }
    text.resize(write);
    return text;
}

}  // namespace tarvine
