#include "tarvine/core/file_log_cap.hpp"

#include <utility>

#include "tarvine/core/log.hpp"

namespace tarvine {

file_log_cap::file_log_cap(std::string file_name, int level, std::string what)
    : file_name_(std::move(file_name)), level_(level), what_(std::move(what)) {}

file_log_cap::~file_log_cap() {
    if (count_ <= max_logged)
        return;
    // A text without a name is written as the readers' own lines write it, quoted.
    log_message(level_, "... and %s more %s in %s", count_ - max_logged, what_,
                file_name_.empty() ? std::string("\"\"") : file_name_);
}

}  // namespace tarvine
