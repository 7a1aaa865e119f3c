#include "tarvine/util/rounding.hpp"

#include <boost/math/special_functions/round.hpp>

#include <limits>

namespace tarvine {

int round_to_int(double value) {
    const double rounded = boost::math::round(value);
    // The conversion of an out-of-range double to int is undefined, so such values raise the
    // same error as infinity does.
    if (rounded < static_cast<double>(std::numeric_limits<int>::min()) ||
        rounded > static_cast<double>(std::numeric_limits<int>::max()))
        return boost::math::policies::raise_rounding_error(
            "boost::math::round<%1%>(%1%)", nullptr, value, 0, boost::math::policies::policy<>());
    return static_cast<int>(rounded);
}

std::string indent(const std::string& text, int spaces) {
    // A negative count becomes a huge size here and raises std::length_error, as documented.
    const std::string prefix(static_cast<std::string::size_type>(spaces), ' ');
    std::string out = prefix;
    out.reserve(text.size() + prefix.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        out += text[i];
        if (text[i] == '\n' && i + 1 < text.size())
            out += prefix;
    }
    return out;
}

}  // namespace tarvine
