#pragma once

// Scratch directories below the executable's directory, which is mounted as "BASE", and
// helpers for looking at nodes.

#include <filesystem>
#include <string>
#include <vector>

#include "tarvine/fs/node.hpp"
#include "tarvine/libs/sdl/sdl_platform.hpp"
#include "tarvine/testing/temp_dir.hpp"

namespace tarvine::fs::testing {

inline std::filesystem::path base_directory() {
    auto directory = std::filesystem::path(sdl::get_base_path()).lexically_normal();
    if (!directory.has_filename())
        directory = directory.parent_path();
    return directory;
}

// A fresh directory BASE/<under><unique name>, removed with everything in it at the end of the
// test; the directories of `under` are made when missing and left in place.
class base_scratch {
public:
    explicit base_scratch(const std::string& under = "")
        : dir_(made(base_directory() / under), "tarvine_fs_"),
          relative_(under + dir_.path().filename().string()),
          native_(base_directory() / relative_) {}

    // The node name, "BASE/..." .
    std::string name() const { return "BASE/" + relative_; }
    // Name relative to the base directory.
    const std::string& relative() const { return relative_; }
    const std::filesystem::path& native() const { return native_; }
    std::filesystem::path operator/(const std::string& name) const { return native_ / name; }

private:
    static std::filesystem::path made(const std::filesystem::path& directory) {
        std::filesystem::create_directories(directory);
        return directory;
    }

    tarvine::testing::temp_dir dir_;
    std::string relative_;
    std::filesystem::path native_;
};

inline std::vector<std::string> full_names(const std::vector<node_ptr>& nodes) {
    std::vector<std::string> result;
    for (const node_ptr& n : nodes)
        result.push_back(n->full_name());
    return result;
}

}  // namespace tarvine::fs::testing
