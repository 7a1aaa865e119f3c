#pragma once

#include <string>

#include "tarvine/fs/path.hpp"

namespace tarvine::fs {

// The search path of a project: its data directories, those of each project its
// "dependencies.txt" names, then its resource archive file, browsed as a directory.
path project_path(const std::string& project);

}  // namespace tarvine::fs
