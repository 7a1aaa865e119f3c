#include "tarvine/core/number_text.hpp"

#include <charconv>

namespace tarvine {

std::string double_to_string(double x) {
    // The same text as "%.17g", which is boost::lexical_cast's, without a stream built for each
    // number: the C library's form, "nan", "-nan", "inf" and "-inf" alike.
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, x, std::chars_format::general, 17).ptr;
    return std::string(text, end);
}

std::optional<std::int32_t> parse_int32(std::string_view text) {
    // from_chars takes "-" but not "+"; a "+" is taken here, and then no second sign.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && (text.front() == '+' || text.front() == '-'))
            return std::nullopt;
    }
    std::int32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

}  // namespace tarvine
