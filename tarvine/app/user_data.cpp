#include "tarvine/app/user_data.hpp"

#include "tarvine/app/platform.hpp"
#include "tarvine/core/command_line.hpp"
#include "tarvine/core/log.hpp"
#include "tarvine/core/product.hpp"
#include "tarvine/fs/file_lock.hpp"
#include "tarvine/fs/native_path.hpp"
#include "tarvine/fs/path.hpp"
#include "tarvine/libs/sdl/sdl_platform.hpp"
#include "tarvine/util/unicode.hpp"

#include <unistd.h>

#include <cerrno>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <unordered_map>
#include <vector>

namespace tarvine {

namespace {

struct user_dir_state {
    std::filesystem::path dir;
    bool set = false;
};

user_dir_state& user_dir() {
    static user_dir_state state;
    return state;
}

// Where the platform's per-user path lies (below the XDG data directory), made or not; empty,
// with `why` saying what the variables hold, when there is none.
std::filesystem::path user_data_platform_path(const std::string& data_name, std::string& why) {
    const std::optional<std::string> base = sdl::xdg_data_home(&why);
    if (!base)
        return {};
    return std::filesystem::path(*base) / app_organisation / utf8_to_native_path(data_name);
}

}  // namespace

std::filesystem::path user_data_path(const std::string& data_name) {
    // An empty value would put the files in whatever directory the game was started from.
    for (const auto& value : find_command_line_option(qstring("config-dir")))
        if (value && !value->str().empty())
            return create_parent_directories(value->str()) / utf8_to_native_path(data_name);
    if (const auto pref = sdl::get_pref_path(app_organisation, data_name.c_str()))
        return create_parent_directories(*pref);
    return {};
}

void create_user_data_dir(const std::string& data_name) {
    std::filesystem::path target = user_data_path(data_name);
    // The platform gives no path when it cannot make its own directory; the player still
    // learns which one that was.
    std::string no_base;
    if (target.empty())
        target = user_data_platform_path(data_name, no_base);
    const std::string advice = " Make it writable, or start the game with --config-dir=DIR.";
    if (target.empty()) {
        log_message(4, "Unable to create directory for user data %s.", target);
        throw std::runtime_error(
            "No directory for the settings, logs and saved games: neither XDG_DATA_HOME nor HOME "
            "is an absolute path (" +
            no_base + "). Set HOME, or start the game with --config-dir=DIR.");
    }
    std::error_code error;
    std::filesystem::create_directories(target, error);
    if (!error && ::access(target.c_str(), W_OK | X_OK) != 0)
        error = std::error_code(errno, std::generic_category());
    if (error) {
        // A fallback such as the current directory may be one every user shares (the system's
        // temporary directory): the files would lie there under generic names for anyone.
        log_message(4, "Unable to create directory for user data %s.", target);
        throw std::runtime_error("Cannot keep the settings, logs and saved games in " +
                                 native_path_to_utf8(target) + ": " + error.message() + "." +
                                 advice);
    }
    auto& state = user_dir();
    state.dir = target;
    state.set = true;
    log_message(2, "User data stored at %s", target);
}

const std::filesystem::path& native_user_data_dir() {
    if (!user_dir().set)
        create_user_data_dir(app_data_name);
    return user_dir().dir;
}

void claim_user_data_dir() {
    // Held until the process ends: its last saves are written after the game's main function
    // returns, and the log files are closed after that.
    static std::vector<fs::file_lock> claimed;
    const std::filesystem::path& dir = native_user_data_dir();
    const std::filesystem::path file =
        dir / utf8_to_native_path(std::string(app_data_name) + ".lock");
    fs::file_lock lock(file);
    switch (lock.result()) {
        case fs::file_lock::outcome::held:
            claimed.push_back(std::move(lock));
            return;
        case fs::file_lock::outcome::held_elsewhere:
            throw user_data_dir_in_use(
                "Another copy of the game is running with the settings and saved games in " +
                native_path_to_utf8(dir) + ": close it before starting the game again.");
        case fs::file_lock::outcome::unavailable:
            break;
    }
    log_message(3,
                "Cannot lock %s (%s): a second copy of the game started on this directory would "
                "not be kept out",
                file, lock.why());
}

void set_user_data_dir(const std::filesystem::path& dir) {
    auto& state = user_dir();
    state.dir = dir;
    state.set = true;
}

const fs::path& user_data_dir() {
    static const fs::path dir = fs::from_native(native_user_data_dir());
    return dir;
}

const fs::path& user_data_dir(const std::string& data_name) {
    static std::unordered_map<std::string, fs::path> dirs;
    fs::path& dir = dirs[data_name];
    if (dir.empty())
        dir = fs::from_native(user_data_path(data_name));
    return dir;
}

const fs::path& shared_data_dir() {
    static const fs::path dir = [] {
        fs::path shared = user_data_dir() / "shared";
        if (!store_cloud_enabled())
            return shared;
        fs::path both = fs::path::parse("STEAM");
        both.add(shared);
        return both;
    }();
    return dir;
}

}  // namespace tarvine
