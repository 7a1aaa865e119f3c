#pragma once

// Numbers as text.
//
// Doubles: the engine's text formats hold floating-point numbers in exactly the form
// boost::lexical_cast gives: 17 significant digits in the C library's "%.*g" form, which reads
// back as the same value, and "nan", "-nan", "inf", "-inf" for the values that are not finite.
// Texts are read back with boost::lexical_cast<double>, which raises boost::bad_lexical_cast.
//
// Whole numbers in settings and names: an optional "+" or "-", then decimal digits and nothing
// else (no blanks, no other characters), within the 32-bit signed range.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tarvine {

std::string double_to_string(double x);

// The whole 32-bit integer the text holds; none for any other text, overflow included.
std::optional<std::int32_t> parse_int32(std::string_view text);

}  // namespace tarvine
