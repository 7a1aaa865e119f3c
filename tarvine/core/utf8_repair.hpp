#pragma once

#include <string>

namespace tarvine {

// Never throws: invalid sequences become U+FFFD. For text that must reach an output whatever it
// holds.
std::string replace_invalid_utf8(const std::string& text);

}  // namespace tarvine
