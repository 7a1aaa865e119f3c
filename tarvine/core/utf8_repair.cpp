#include "tarvine/core/utf8_repair.hpp"

#include <utf8.h>

#include <iterator>

namespace tarvine {

std::string replace_invalid_utf8(const std::string& text) {
    if (utf8::is_valid(text.begin(), text.end()))
        return text;
    std::string result;
    result.reserve(text.size() + 8);
    utf8::replace_invalid(text.begin(), text.end(), std::back_inserter(result));
    return result;
}

}  // namespace tarvine
