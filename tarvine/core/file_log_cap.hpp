#pragma once

// The lines that one reading of a file from outside logs at one level: the first max_logged are
// written, the rest only counted, and the count is written as one line, "... and N more errors
// in FILE", when the reading ends. So a damaged file (a megabyte of stray bytes, a line for each)
// costs a page of the log, neither the log nor the seconds of writing it. The count belongs to
// the one reading that owns the cap, so no reading's lines are held back for another's.

#include <cstdint>
#include <string>

namespace tarvine {

class file_log_cap {
public:
    static constexpr std::uint64_t max_logged = 100;

    // `what` names the lines in the count's line: "errors", "warnings".
    file_log_cap(std::string file_name, int level, std::string what);
    // Logs the count of the lines past max_logged, if any.
    ~file_log_cap();
    file_log_cap(const file_log_cap&) = delete;
    file_log_cap& operator=(const file_log_cap&) = delete;

    // Counts one line; whether it goes to the log. A caller asks before it builds the line, so a
    // line held back costs no formatting either.
    bool admit() noexcept { return ++count_ <= max_logged; }

private:
    std::string file_name_;
    int level_;
    std::string what_;
    std::uint64_t count_ = 0;
};

}  // namespace tarvine
