#pragma once

// The engine's search path for the product's data files: the product's project path (its data
// directories, those of its dependencies, its resource archive), then directories and resource
// files registered by native path, in the order of registration. Files are named relative to
// it with '/'-separated components. Set up once at start-up on the main thread.

#include <string>

#include "tarvine/fs/path.hpp"

namespace tarvine {

// Sets the data root up from the product's data name, once: a later call does nothing after a
// successful one. A failed set-up passes its exception on and may be tried again. An empty
// program path sets the data root up without marking it done.
void init_data_root(const std::string& program_path);
// The same for the project of that name in place of the product's data name.
void init_data_root(const std::string& program_path, const std::string& project);

// A copy of the data root; empty before init_data_root.
fs::path data_root();

bool data_root_exists(const std::string& name);

// Raise file_not_found when no alternative of the data root has the file.
std::string read_data_file(const std::string& name);
void read_data_file(const std::string& name, std::string& bytes);
// The file's bytes as UTF-8 text (normalize_text).
std::string read_data_text(const std::string& name);
void read_data_text(const std::string& name, std::string& text);

void write_data_file(const std::string& name, const std::string& bytes);

// Adds the file (a native path, UTF-8) after the data root's alternatives if it exists; returns
// whether it does.
bool register_resource_file(const std::string& native_path);
// Adds the directory (a native path, UTF-8) after the data root's alternatives.
void register_directory(const std::string& native_path);

}  // namespace tarvine
