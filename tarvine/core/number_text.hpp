#pragma once

// Doubles as text. The engine's text formats hold floating-point numbers in exactly the form
// boost::lexical_cast gives: 17 significant digits in the C library's "%.*g" form, which reads
// back as the same value, and "nan", "-nan", "inf", "-inf" for the values that are not finite.
// Texts are read back with boost::lexical_cast<double>, which raises boost::bad_lexical_cast.

#include <string>

namespace tarvine {

std::string double_to_string(double x);

}  // namespace tarvine
