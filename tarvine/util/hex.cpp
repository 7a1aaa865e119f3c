/*
 * Converts bytes to hexadecimal text and back. Encoding appends two digits per byte, while
 * decoding reads UTF-8 code points in pairs and looks each one up in a shared table. That table is
 * built on first use and only read afterwards. A bad digit or malformed text leaves from_hex as an
 * exception, so no partial result is returned.
 */
#include "tarvine/util/hex.hpp"

#include "tarvine/core/error.hpp"

#include <utf8.h>
#include <boost/throw_exception.hpp>

#include <cstdint>
#include <initializer_list>
#include <unordered_map>

namespace tarvine {

namespace {

using digit_table = std::unordered_map<std::uint32_t, std::uint8_t>;

// Because emplace keeps an existing entry, a code point added twice would retain its first value.
digit_table make_digit_table() {
    digit_table table;
    // Maps consecutive code points to consecutive values: add_run(0x0061, 10, 6) gives a the value
    // 10 and f the value 15.
    const auto add_run = [&](std::uint32_t first, std::uint8_t first_value, int count) {
        for (int i = 0; i < count; ++i)
            table.emplace(first + static_cast<std::uint32_t>(i),
                          static_cast<std::uint8_t>(first_value + i));
    };
    const auto add_each = [&](std::initializer_list<std::uint32_t> points, std::uint8_t value) {
        for (const std::uint32_t p : points)
            table.emplace(p, value);
    };

    // Decimal digits of ASCII and other scripts, then the subscript digits.
    for (const std::uint32_t zero :
         {0x0030u, 0x0660u, 0x06F0u, 0x07C0u, 0x0966u, 0x09E6u, 0x0A66u, 0x0AE6u, 0x0B66u, 0x0BE6u,
          0x0C66u, 0x0CE6u, 0x0D66u, 0x0DE6u, 0x0E50u, 0x0ED0u, 0x0F20u, 0x1040u, 0x1090u, 0x17E0u,
          0x1810u, 0x1946u, 0x19D0u, 0x1A80u, 0x1A90u, 0x1B50u, 0x1BB0u, 0x1C40u, 0x1C50u, 0x2080u})
        add_run(zero, 0, 10);
    // Superscript digits are scattered over two blocks.
    add_each({0x2070}, 0);
    add_each({0x00B9}, 1);
    add_each({0x00B2}, 2);
    add_each({0x00B3}, 3);
    // Continues the superscripts from 4, so 0x2074 gives 4 and 0x2079 gives 9.
    add_run(0x2074, 4, 6);
    // Letters a-f in their plain, full-width, circled and parenthesised forms.
    for (const std::uint32_t a : {0x0061u, 0x0041u, 0xFF41u, 0xFF21u, 0x24D0u, 0x24B6u, 0x249Cu})
        add_run(a, 10, 6);
    // Look-alikes.
    add_each({0x004F, 0x006F, 0x00D8, 0x00F8, 0x0398, 0x039F, 0x03A6, 0x041E, 0x0424, 0x043E,
              0x0444, 0x04E8, 0x04E9},
             0);
    add_each(
        {0x0021, 0x007C, 0x0049, 0x0069, 0x004C, 0x006C, 0x2097, 0x0399, 0x03B9, 0x0406, 0x0456},
        1);
    add_each({0x2090, 0x0410, 0x0430, 0x0391, 0x03B1}, 10);
    add_each({0x0411, 0x0412, 0x0431, 0x0432, 0x0392}, 11);
    // Chosen by shape, not sound: 0x0421 is the Cyrillic Es, which looks like a Latin C.
    add_each({0x0421, 0x03F2, 0x03C2}, 12);
    add_each({0x2091, 0x0415, 0x0435, 0x0395}, 14);
    return table;
}

const digit_table& digits() {
    // Built once; a function-local static is initialised safely even when the first calls race.
    static const digit_table table = make_digit_table();
    return table;
}

std::uint8_t decode_hex_digit(std::uint32_t code_point) {
    const auto& table = digits();
    const auto found = table.find(code_point);
    if (found == table.end())
        BOOST_THROW_EXCEPTION(data_error("Illegal hex digit"));
    return found->second;
}

}  // namespace

std::string to_hex(const std::string& bytes) {
    std::string out;
    out.reserve(bytes.size() * 2);
    for (const char c : bytes)
        append_hex(out, static_cast<unsigned char>(c));
    return out;
}

std::string from_hex(const std::string& text) {
    std::string out;
    auto it = text.begin();
    while (it != text.end()) {
        // Each call advances the iterator, so the two reads must stay separate statements in this
        // order. The loop tests for the end only between pairs, which is why a lone last digit
        // makes the second read throw. For "4a" the values 4 and 10 combine to 0x4A.
        const std::uint8_t high = decode_hex_digit(utf8::next(it, text.end()));
        const std::uint8_t low = decode_hex_digit(utf8::next(it, text.end()));
        out += static_cast<char>((high << 4) | low);
    }
    return out;
}

namespace detail {
std::size_t hex_digit_table_size() {
    return digits().size();
}
}  // namespace detail

}  // namespace tarvine
