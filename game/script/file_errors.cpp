#include "game/script/file_errors.hpp"

#include <utility>

#include "tarvine/core/log.hpp"

namespace tarvine::corvel {

constinit thread_local file_errors* file_errors::installed_ = nullptr;

file_errors::file_errors(std::string file_name)
    : file_name_(std::move(file_name)), outer_(installed_) {
    installed_ = this;
}

file_errors::~file_errors() {
    installed_ = outer_;
    if (count_ > max_logged)
        log_message(4, "... and %s more errors in %s", count_ - max_logged, file_name_);
}

bool file_errors::admit() noexcept {
    if (!installed_)
        return true;
    return ++installed_->count_ <= max_logged;
}

void file_errors::log(const std::string& text) {
    if (admit())
        log_message(4, text);
}

}  // namespace tarvine::corvel
