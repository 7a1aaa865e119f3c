#pragma once

// The error lines of reading one data file: the first max_logged go to the log, the rest are
// counted and summed up in one line when the reading ends, so that a damaged file (a megabyte of
// stray brackets, a line per byte) costs a page of the log, not the log. A reader installs one
// for its file on this thread while it tokenizes and reads; an error counted with none installed
// is always logged.

#include <cstdint>
#include <string>

namespace tarvine::corvel {

class file_errors {
public:
    static constexpr std::uint64_t max_logged = 100;

    explicit file_errors(std::string file_name);
    // Logs "... and N more errors in FILE" for the errors past max_logged.
    ~file_errors();
    file_errors(const file_errors&) = delete;
    file_errors& operator=(const file_errors&) = delete;

    // Counts one error of the installed reading; whether its line goes to the log.
    static bool admit() noexcept;
    // admit(), then the line at error level.
    static void log(const std::string& text);
    static bool installed() noexcept { return installed_ != nullptr; }

private:
    static constinit thread_local file_errors* installed_;

    std::string file_name_;
    std::uint64_t count_ = 0;
    file_errors* outer_;
};

}  // namespace tarvine::corvel
