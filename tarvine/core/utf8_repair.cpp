#include "tarvine/core/utf8_repair.hpp"

#include <utf8.h>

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

}  // namespace

std::string replace_invalid_utf8(const std::string& text) {
    if (utf8::is_valid(text.begin(), text.end()))
        return text;
    return repaired(text);
}

std::string replace_invalid_utf8(std::string&& text) {
    if (utf8::is_valid(text.begin(), text.end()))
        return std::move(text);
    return repaired(text);
}

}  // namespace tarvine
