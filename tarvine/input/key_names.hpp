#pragma once

// Keys in binding texts and settings are written by the names of their scancodes in the current
// SDL numbering ("A", "RETURN", "KP_ENTER", "LCTRL"). Codes without a name are written "_"
// and the code in decimal, which reads back as that code.

#include <cstdint>

#include "tarvine/core/qstring.hpp"

namespace tarvine {

// The scancode's name; "_<code>" with an error line in the log for a code without one.
qstring scancode_name(std::int32_t scancode);

// The scancode of a name (exact case), or the number of a "_<code>" text; 0 with an error line
// for any other text. "UNKNOWN", the name of 0, reads as unrecognised too.
std::int32_t scancode_from_name(const qstring& name);

}  // namespace tarvine
