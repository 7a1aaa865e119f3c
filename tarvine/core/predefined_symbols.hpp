#pragma once

#include <cstdint>

namespace tarvine {

// The pool interns these names right after "" (id 0), so name n of the table (counting from 1)
// gets id n in every run and code may switch on the ids.
inline constexpr std::uint32_t predefined_symbol_count = 1535;

// predefined_symbol_names[id - 1] is the text of id.
extern const char* const predefined_symbol_names[predefined_symbol_count];

}  // namespace tarvine
