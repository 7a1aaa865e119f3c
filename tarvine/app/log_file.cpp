#include "tarvine/app/log_file.hpp"

#include "tarvine/fs/native_path.hpp"
#include "tarvine/fs/path.hpp"

namespace tarvine {

log_file::log_file(const fs::path& file, int min_level) : min_level_(min_level) {
    start(file.open_streambuf(fs::open_write));
}

log_file::log_file(const std::filesystem::path& file, int min_level)
    : log_file(fs::from_native(file), min_level) {}

log_file::log_file(const std::string& file, int min_level)
    : log_file(fs::path::from_native_utf8(file), min_level) {}

log_file::log_file(const char* file, int min_level) : log_file(std::string(file), min_level) {}

void log_file::start(std::unique_ptr<std::streambuf> buffer) {
    buffer_ = std::move(buffer);
    // Last, so a failed construction leaves nothing in the registry.
    set_registered(true);
}

log_file::~log_file() {
    set_registered(false);
    buffer_.reset();
}

void log_file::write(int level, const std::string& line) {
    if (level < min_level_ || !buffer_)
        return;
    // Write failures are not reported: the log has nowhere to report them.
    buffer_->sputn(line.data(), static_cast<std::streamsize>(line.size()));
    buffer_->pubsync();
}

}  // namespace tarvine
