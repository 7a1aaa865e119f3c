#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>

namespace tarvine {

namespace fs {
class path;
}

// The directory a product of that data name keeps its per-user files in: the first
// "config-dir" value joined with the name, else SDL's preference path. The parents of the
// "config-dir" value are created here; the directory itself is not. Empty when SDL has none.
std::filesystem::path user_data_path(const std::string& data_name);

// Chooses and creates the per-user directory for that data name. When it cannot be created or
// written to, logs that and raises std::runtime_error naming the directory and the
// reason: nothing is kept anywhere else.
void create_user_data_dir(const std::string& data_name);

// The per-user directory, chosen and created for app_data_name at the first call unless
// set_user_data_dir came first.
const std::filesystem::path& native_user_data_dir();

// Makes the directory the per-user directory from now on; nothing is created or logged.
void set_user_data_dir(const std::filesystem::path& dir);

// Raised when another copy of the program holds the per-user directory. Its text is the whole
// line the player is shown, without a prefix: it names the directory and says what to do.
class user_data_dir_in_use : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Keeps every other copy of the program out of the per-user directory (native_user_data_dir(),
// chosen and created here if need be) until this one ends, however it ends: the lock file
// "<data name>.lock" there (fs::file_lock). So two copies never write over each other's settings
// and saved games, nor move each other's logs aside. Raises user_data_dir_in_use, naming the
// directory, when another copy holds it; where the directory takes no lock (a folder the player
// cannot write to, a file system without locks), logs why and goes on without one. The game's
// main function claims again the directory of a saved game it is started with; a directory this
// process claimed already is its own.
void claim_user_data_dir();

// The per-user directory as an engine path under "ROOT", made from native_user_data_dir() at
// the first call and never remade: a later set_user_data_dir does not move it.
const fs::path& user_data_dir();

// The per-user directory of a product of that data name, made once per name; the directory is
// not created (beyond what the platform makes for its preference path).
const fs::path& user_data_dir(const std::string& data_name);

// The shared-storage directory: "shared" in the per-user directory, read first from the store's
// mount "STEAM" when the store's shared storage is on.
const fs::path& shared_data_dir();

}  // namespace tarvine
