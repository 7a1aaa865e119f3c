#pragma once

// The application's metadata as the current SDL interface takes it: named text properties set
// before SDL starts. SDL2 has no such call, so the layer keeps the properties itself and hands
// SDL2 what it has a hint for (the name, which SDL2 shows in audio mixers and the like).

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tarvine::sdl {

// Sets a property; a null value removes it. Returns false only for a null name.
bool set_app_metadata_property(const char* name, const char* value);

std::optional<std::string> get_app_metadata_property(const char* name);

// Every property set, in the order each was first set.
std::vector<std::pair<std::string, std::string>> app_metadata_properties();

}  // namespace tarvine::sdl
