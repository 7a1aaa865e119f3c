#pragma once

#include <string>

namespace tarvine {

// Rounds to the nearest int, halves away from zero (2.5 gives 3, -2.5 gives -3). Raises
// boost::math::rounding_error for infinity, not-a-number and values outside the int range.
int round_to_int(double value);

// Every line of `text` prefixed by `spaces` spaces; a final line feed starts no new line.
std::string indent(const std::string& text, int spaces);

}  // namespace tarvine
