#include "tarvine/core/number_text.hpp"

#include <charconv>

#include <boost/lexical_cast.hpp>

namespace tarvine {

std::string double_to_string(double x) {
    return boost::lexical_cast<std::string>(x);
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
