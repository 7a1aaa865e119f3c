#pragma once

// The mounted tree's path of a native path. Apart from path.hpp, which most of the engine
// includes, so that it does without <filesystem>.

#include <filesystem>

#include "tarvine/fs/path.hpp"

namespace tarvine::fs {

// The native path made absolute, under "ROOT": /home/x/save is ROOT//home/x/save.
path from_native(const std::filesystem::path& native);

}  // namespace tarvine::fs
