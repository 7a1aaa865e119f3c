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

bool is_valid(const std::string& text) {
    return find_invalid_utf8(text) == text.size();
}

}  // namespace

std::size_t find_invalid_utf8(std::string_view text) {
    // Nearly every text is ASCII throughout, valid byte by byte; the decoder reads only from the
    // first byte that is not.
    const auto other = std::find_if(text.begin(), text.end(),
                                    [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
    return static_cast<std::size_t>(utf8::find_invalid(other, text.end()) - text.begin());
}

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
