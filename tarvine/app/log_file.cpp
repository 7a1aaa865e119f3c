#include "tarvine/app/log_file.hpp"

#include <fstream>
#include <system_error>

#include "tarvine/fs/native_path.hpp"
#include "tarvine/fs/path.hpp"

namespace tarvine {

log_file::log_file(const fs::path& file, int min_level, std::size_t max_bytes)
    : log_file(file, {}, min_level, max_bytes) {}

log_file::log_file(const std::filesystem::path& file, int min_level, std::size_t max_bytes)
    : log_file(fs::from_native(file), std::filesystem::absolute(file), min_level, max_bytes) {}

log_file::log_file(const std::string& file, int min_level, std::size_t max_bytes)
    : log_file(fs::path::from_native_utf8(file),
               std::filesystem::absolute(
                   std::filesystem::path(reinterpret_cast<const char8_t*>(file.c_str()))),
               min_level, max_bytes) {}

log_file::log_file(const char* file, int min_level, std::size_t max_bytes)
    : log_file(std::string(file), min_level, max_bytes) {}

log_file::log_file(const fs::path& file, std::filesystem::path native, int min_level,
                   std::size_t max_bytes)
    : min_level_(min_level), native_(std::move(native)), max_bytes_(max_bytes) {
    start(file.open_streambuf(fs::open_write));
}

void log_file::start(std::unique_ptr<std::streambuf> buffer) {
    buffer_ = std::move(buffer);
    // Last, so a failed construction leaves nothing in the registry.
    set_registered(true);
}

log_file::~log_file() {
    set_registered(false);
    buffer_.reset();
}

bool log_file::start_afresh() {
    // With the log lock held: nothing here may log, so the file system's layer, which logs, is
    // left out.
    buffer_.reset();
    std::filesystem::path old = native_;
    old += ".old";
    std::error_code ignored;
    std::filesystem::rename(native_, old, ignored);
    auto fresh = std::make_unique<std::filebuf>();
    if (!fresh->open(native_, std::ios::out | std::ios::trunc | std::ios::binary))
        return false;
    buffer_ = std::move(fresh);
    written_ = 0;
    return true;
}

void log_file::write(int level, const std::string& line) {
    if (level < min_level_ || !buffer_ || full_)
        return;
    if (written_ + line.size() > max_bytes_ && written_ != 0) {
        if (native_.empty() || !start_afresh()) {
            static const char notice[] =
                "(The log reached its size limit; later lines are not kept.)\n";
            if (buffer_) {
                buffer_->sputn(notice, sizeof notice - 1);
                buffer_->pubsync();
            }
            full_ = true;
            return;
        }
    }
    // Write failures are not reported: the log has nowhere to report them.
    buffer_->sputn(line.data(), static_cast<std::streamsize>(line.size()));
    buffer_->pubsync();
    written_ += line.size();
}

}  // namespace tarvine
