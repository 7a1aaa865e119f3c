#pragma once

// The log files: loggers that write through the file system.

#include <filesystem>
#include <memory>
#include <streambuf>
#include <string>

#include "tarvine/core/log.hpp"

namespace tarvine {

namespace fs {
class path;
}

// Appends the lines of at least `min_level` to a file (truncated when opened), one flush per line.
// The file is opened through the file system (missing directories are created); a file that is
// not found gives a log file that writes nothing, other errors of opening reach the caller.
class log_file : public logger {
public:
    log_file(const fs::path& file, int min_level);
    // A native path, placed under the mount "ROOT".
    log_file(const std::filesystem::path& file, int min_level);
    // A native file-system path in UTF-8.
    log_file(const std::string& file, int min_level);
    log_file(const char* file, int min_level);
    ~log_file() override;

    void write(int level, const std::string& line) override;

private:
    void start(std::unique_ptr<std::streambuf> buffer);

    std::unique_ptr<std::streambuf> buffer_;
    int min_level_;
};

}  // namespace tarvine
