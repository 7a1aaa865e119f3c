/*
 * Gives tests a temporary directory that lives as long as its object, and functions to read or
 * write a whole file in binary mode. Directory names combine the process id with a counter, which
 * keeps parallel test processes and several directories in one process apart.
 */
#pragma once

// Scratch directories and whole-file helpers for the file-system tests.

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace tarvine::fs::testing {

// A fresh directory, removed with everything in it at the end of the test.
class scratch_dir {
public:
    scratch_dir() {
        static std::atomic<int> counter{0};
        path_ = std::filesystem::temp_directory_path() /
                ("tarvine_fs_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
        // A process id can be reused, so leftovers of an earlier run under the same name are
        // cleared first.
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~scratch_dir() {
        // The overload with an error code doesn't report failures by throwing, which would end the
        // program from a destructor.
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    scratch_dir(const scratch_dir&) = delete;
    scratch_dir& operator=(const scratch_dir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::string str() const { return path_.string(); }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

// A file that can't be opened yields an empty string.
inline std::string slurp(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void spill(const std::filesystem::path& path, const std::string& data) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << data;
}

}  // namespace tarvine::fs::testing
