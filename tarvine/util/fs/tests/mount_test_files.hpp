#pragma once

// Scratch directories below the executable's directory, which is mounted as "BASE", and
// helpers for looking at nodes.

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "tarvine/util/fs/node.hpp"
#include "tarvine/util/libs/sdl/sdl_base_path.hpp"

namespace tarvine::fs::testing {

inline std::filesystem::path base_directory() {
    auto directory = std::filesystem::path(sdl::get_base_path()).lexically_normal();
    if (!directory.has_filename())
        directory = directory.parent_path();
    return directory;
}

// A fresh directory BASE/<relative>, removed with everything in it at the end of the test.
class base_scratch {
public:
    explicit base_scratch(const std::string& under = "") {
        static std::atomic<int> counter{0};
        relative_ =
            under + "tarvine_fs_" + std::to_string(::getpid()) + "_" + std::to_string(counter++);
        native_ = base_directory() / relative_;
        std::filesystem::remove_all(native_);
        std::filesystem::create_directories(native_);
    }
    ~base_scratch() {
        std::error_code ignored;
        std::filesystem::remove_all(native_, ignored);
    }
    base_scratch(const base_scratch&) = delete;
    base_scratch& operator=(const base_scratch&) = delete;

    // The node name, "BASE/..." .
    std::string name() const { return "BASE/" + relative_; }
    // Name relative to the base directory.
    const std::string& relative() const { return relative_; }
    const std::filesystem::path& native() const { return native_; }
    std::filesystem::path operator/(const std::string& name) const { return native_ / name; }

private:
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
