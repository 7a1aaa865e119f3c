/*
 * Keeps a per-thread chain of error caps: the newest object counts the errors, and destruction
 * reinstates the one before, so objects must end in reverse order of construction.
 */
#include "game/script/file_errors.hpp"

#include <utility>

#include "tarvine/core/log.hpp"

namespace tarvine::corvel {

constinit thread_local file_errors* file_errors::installed_ = nullptr;

file_errors::file_errors(std::string file_name)
    : cap_(std::move(file_name), 4, "errors"), outer_(installed_) {
    // Only after outer_ has saved the previous pointer, which may be null.
    installed_ = this;
}

// The cap, destroyed after this, writes the count.
file_errors::~file_errors() {
    installed_ = outer_;
}

bool file_errors::admit() noexcept {
    return !installed_ || installed_->cap_.admit();
}

void file_errors::log(const std::string& text) {
    if (admit())
        log_message(4, text);
}

}  // namespace tarvine::corvel
