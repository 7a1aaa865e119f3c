#include "tarvine/app/user_data.hpp"

#include "tarvine/app/platform.hpp"
#include "tarvine/core/command_line.hpp"
#include "tarvine/core/log.hpp"
#include "tarvine/core/product.hpp"
#include "tarvine/fs/native_path.hpp"
#include "tarvine/fs/path.hpp"
#include "tarvine/libs/sdl/sdl_platform.hpp"
#include "tarvine/util/unicode.hpp"

#include <unordered_map>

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

}  // namespace

std::filesystem::path user_data_path(const std::string& data_name) {
    for (const auto& value : find_command_line_option(qstring("config-dir")))
        if (value)
            return create_parent_directories(value->str()) / utf8_to_native_path(data_name);
    if (const auto pref = sdl::get_pref_path(app_organisation, data_name.c_str()))
        return create_parent_directories(*pref);
    return {};
}

void create_user_data_dir(const std::string& data_name) {
    auto& state = user_dir();
    state.set = true;
    state.dir = std::filesystem::current_path();
    const std::filesystem::path target = user_data_path(data_name);
    try {
        // An empty target (no "config-dir" and no preference path) fails here like any other.
        std::filesystem::create_directories(target);
        state.dir = target;
        log_message(2, "User data stored at %s", target);
    } catch (const std::filesystem::filesystem_error&) {
        log_message(4, "Unable to create directory for user data %s.", target);
        log_message(4, "Falling back to %s", state.dir);
    }
}

const std::filesystem::path& native_user_data_dir() {
    if (!user_dir().set)
        create_user_data_dir(app_data_name);
    return user_dir().dir;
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
