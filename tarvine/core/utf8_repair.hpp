#pragma once

#include <string>

namespace tarvine {

// Never throws: invalid sequences become U+FFFD. For text that must reach an output whatever it
// holds.
std::string replace_invalid_utf8(const std::string& text);
// The same, handing a valid text back without a copy.
std::string replace_invalid_utf8(std::string&& text);

}  // namespace tarvine
