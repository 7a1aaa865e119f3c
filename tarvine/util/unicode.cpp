/*
 * Turns strings from one Unicode encoding into another through utfcpp's checked functions, which
 * throw on malformed input, so a caller gets a whole result or an exception. The path functions
 * change no bytes and only validate them. Nothing here keeps state between calls.
 */
#include "tarvine/util/unicode.hpp"

#include <utf8.h>

#include <algorithm>
#include <iterator>

namespace tarvine {

namespace {

// Walks the text one code point at a time for the exceptions alone; the decoded values are
// discarded. Empty text passes.
void validate_utf8(const std::string& text) {
    auto it = text.begin();
    while (it != text.end())
        utf8::next(it, text.end());
}

// A std::wstring here has 32-bit units; a unit that does not fit in 16 bits is no UTF-16 at all,
// and masking it (as the generic decoder would) would silently turn it into another character.
template <typename String>
void check_units_fit_16_bits(const String& text) {
    for (auto unit : text) {
        if (static_cast<std::uint32_t>(unit) > 0xFFFF) {
            // The exception carries only the low 16 bits: a unit of 0x10041 is reported as 0x0041.
            throw utf8::invalid_utf16(static_cast<std::uint16_t>(unit));
        }
    }
}

}  // namespace

std::wstring utf8_to_utf16(const std::string& text) {
    std::wstring result;
    // Enough for any input: one to three bytes become one unit, and four bytes become two.
    result.reserve(text.size());
    utf8::utf8to16(text.begin(), text.end(), std::back_inserter(result));
    return result;
}

std::u16string utf8_to_utf16_units(const std::string& text) {
    std::u16string result;
    result.reserve(text.size());
    utf8::utf8to16(text.begin(), text.end(), std::back_inserter(result));
    return result;
}

std::u32string utf8_to_utf32(const std::string& text) {
    std::u32string result;
    result.reserve(text.size());
    utf8::utf8to32(text.begin(), text.end(), std::back_inserter(result));
    return result;
}

std::string utf16_to_utf8(const std::wstring& text) {
    if constexpr (sizeof(wchar_t) > 2)
        check_units_fit_16_bits(text);
    std::string result;
    // Only a starting size, since one unit can need three bytes: U+20AC does. The back inserter
    // grows the string past it.
    result.reserve(text.size());
    utf8::utf16to8(text.begin(), text.end(), std::back_inserter(result));
    return result;
}

std::basic_string<unsigned char> utf16_to_utf8_units(const std::u16string& text) {
    std::basic_string<unsigned char> result;
    result.reserve(text.size());
    utf8::utf16to8(text.begin(), text.end(), std::back_inserter(result));
    return result;
}

std::string utf32_to_utf8(const std::u32string& text) {
    std::string result;
    result.reserve(text.size());
    utf8::utf32to8(text.begin(), text.end(), std::back_inserter(result));
    return result;
}

std::filesystem::path utf8_to_native_path(const std::string& path) {
    validate_utf8(path);
    return std::filesystem::path(path);
}

std::string native_path_to_utf8(const std::filesystem::path& path) {
    const std::string& bytes = path.native();
    validate_utf8(bytes);
    return bytes;
}

std::filesystem::path create_parent_directories(const std::string& path) {
    std::filesystem::path native = utf8_to_native_path(path);
    std::filesystem::path parent = native.parent_path();
    // A bare file name such as "a.txt" has an empty parent, so there is nothing to create.
    if (!parent.empty())
        std::filesystem::create_directories(parent);
    return native;
}

int clamp(int low, int value, int high) {
    // Low is tested first, so clamp(5, 4, 3) gives 5, while clamp(5, 7, 3) gives 3.
    if (value < low)
        return low;
    return std::min(value, high);
}

}  // namespace tarvine
