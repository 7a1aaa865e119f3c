#pragma once

// Scratch directories and whole-file helpers for the tests of every module. Each directory gets
// a name that mkdtemp makes unique, so that test runs going on at the same time (a developer's
// build beside CI, or one test binary started twice) never share or delete each other's files.

#include <stdlib.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

namespace tarvine::testing {

// A fresh directory, removed with everything in it at the end of the test. By default it lies
// under the system's temporary directory; `parent` must exist.
class temp_dir {
public:
    explicit temp_dir(const std::filesystem::path& parent = std::filesystem::temp_directory_path(),
                      const std::string& prefix = "tarvine-test-") {
        std::string pattern = (parent / (prefix + "XXXXXX")).string();
        if (!mkdtemp(pattern.data()))
            throw std::system_error(errno, std::generic_category(), "mkdtemp " + pattern);
        // Resolved, so that it compares equal to paths the code under test gets back from the
        // system (the current directory, for one).
        path_ = std::filesystem::canonical(pattern);
    }
    ~temp_dir() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    temp_dir(const temp_dir&) = delete;
    temp_dir& operator=(const temp_dir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::string str() const { return path_.string(); }
    std::filesystem::path operator/(const std::filesystem::path& name) const {
        return path_ / name;
    }

private:
    std::filesystem::path path_;
};

// The whole file; empty when it cannot be read.
inline std::string slurp(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Writes the file, replacing it, and the directories above it.
inline void spill(const std::filesystem::path& path, const std::string& data) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << data;
}

}  // namespace tarvine::testing
