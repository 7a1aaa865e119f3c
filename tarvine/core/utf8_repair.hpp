#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tarvine {

// Where the first invalid sequence begins, or the text's size when there is none: as
// utf8::find_invalid finds it, with runs of ASCII passed over without decoding.
std::size_t find_invalid_utf8(std::string_view text);

// Never throws: invalid sequences become U+FFFD. For text that must reach an output whatever it
// holds.
std::string replace_invalid_utf8(const std::string& text);
// The same, handing a valid text back without a copy.
std::string replace_invalid_utf8(std::string&& text);

}  // namespace tarvine
