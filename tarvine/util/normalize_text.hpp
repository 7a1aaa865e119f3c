#pragma once

#include <string>

namespace tarvine {

// Turns the bytes of a text file into the engine's text form: UTF-8 without a byte-order
// mark, LF the only line end. UTF-16 files (FF FE or FE FF first) are converted; a broken
// surrogate pair raises utf8::invalid_utf16. Invalid UTF-8 is logged ("Invalid utf8: %s",
// level 4, with an excerpt around the fault) and passed through unchanged. UTF-8 bytes are
// worked on in place: a file read and moved in is not held twice.
std::string normalize_text(std::string bytes);

}  // namespace tarvine
