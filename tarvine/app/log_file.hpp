#pragma once

// The log files: loggers that write through the file system.

#include <cstddef>
#include <filesystem>
#include <memory>
#include <streambuf>
#include <string>

#include "tarvine/core/log.hpp"

namespace tarvine {

namespace fs {
class path;
}

// Appends the lines of at least `min_level` to a file (truncated when opened), one flush per line;
// a file with a native name unbuffered, so that a line it cannot take (a full disk) is not kept
// for later, and whole or not at all: the part of a line the disk took is cut off again. The next
// line it takes is preceded by how many were not written.
// The file is opened through the file system (missing directories are created); a file that is
// not found gives a log file that writes nothing, other errors of opening reach the caller.
//
// The older lines are kept beside the file as one file of the same name with ".old" added,
// replacing the last: what a file with a native name held when it was opened, unless that was
// nothing (the record of a run that failed is still there once the program has started again),
// and, as the file stays under `max_bytes`, its older part once a line would take it past (the
// line goes to a fresh file). A file given by its mounted path alone, which has no native name
// to move, keeps its first `max_bytes` and a line saying that the rest was not kept.
class log_file : public logger {
public:
    // The program's two logs and their older parts, four files, stay under 64 MiB together.
    static constexpr std::size_t default_max_bytes = std::size_t{16} << 20;

    log_file(const fs::path& file, int min_level, std::size_t max_bytes = default_max_bytes);
    // A native path, placed under the mount "ROOT".
    log_file(const std::filesystem::path& file, int min_level,
             std::size_t max_bytes = default_max_bytes);
    // A native file-system path in UTF-8.
    log_file(const std::string& file, int min_level, std::size_t max_bytes = default_max_bytes);
    log_file(const char* file, int min_level, std::size_t max_bytes = default_max_bytes);
    ~log_file() override;

    void write(int level, const std::string& line) override;

private:
    log_file(const fs::path& file, std::filesystem::path native, int min_level,
             std::size_t max_bytes);
    void start(std::unique_ptr<std::streambuf> buffer);
    // The written part moved to the ".old" file and a fresh file begun; false when that failed.
    bool start_afresh();
    // The last `bytes` written cut off the file again; false when they could not be.
    bool take_back(std::size_t bytes);

    std::unique_ptr<std::streambuf> buffer_;
    int min_level_;
    std::filesystem::path native_;
    std::size_t max_bytes_;
    std::size_t written_ = 0;
    bool full_ = false;
    // Lines not written since the last that was, and whether the file kept part of one.
    std::size_t lost_ = 0;
    bool torn_ = false;
};

}  // namespace tarvine
