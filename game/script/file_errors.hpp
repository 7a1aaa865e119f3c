#pragma once

// The error lines of reading one data file, capped as every reader of a file from outside caps
// them (file_log_cap): the first max_logged go to the log, the rest are counted in one line when
// the reading ends. A reader installs one for its file on this thread while it tokenizes and
// reads, so that the tokenizer and the reader count into the one cap; an error counted with none
// installed is always logged.

#include <cstdint>
#include <string>

#include "tarvine/core/file_log_cap.hpp"

namespace tarvine::corvel {

class file_errors {
public:
    static constexpr std::uint64_t max_logged = file_log_cap::max_logged;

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

    file_log_cap cap_;
    file_errors* outer_;
};

}  // namespace tarvine::corvel
