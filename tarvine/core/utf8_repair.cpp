#include "tarvine/core/utf8_repair.hpp"

#include <utf8.h>

#include <algorithm>
#include <iterator>
#include <utility>

namespace tarvine {

namespace {

std::string repaired(const std::string& text) {
    std::string result;
    result.reserve(text.size() + 8);
    utf8::replace_invalid(text.begin(), text.end(), std::back_inserter(result));
    return result;
}

// Nearly every text is ASCII throughout, which is valid byte by byte without decoding; the
// decoder checks only from the first byte that is not.
bool is_valid(const std::string& text) {
    const auto other = std::find_if(text.begin(), text.end(),
                                    [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
    return utf8::is_valid(other, text.end());
}

}  // namespace

std::string replace_invalid_utf8(const std::string& text) {
    if (is_valid(text))
        return text;
    return repaired(text);
}

std::string replace_invalid_utf8(std::string&& text) {
    if (is_valid(text))
        return std::move(text);
    return repaired(text);
}

}  // namespace tarvine
