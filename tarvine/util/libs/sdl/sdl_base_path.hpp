#pragma once

#include <string>

namespace tarvine::sdl {

// The directory of the running executable as SDL reports it, ending in a separator; empty
// when SDL cannot tell (the caller then falls back to the current directory).
std::string get_base_path();

}  // namespace tarvine::sdl
