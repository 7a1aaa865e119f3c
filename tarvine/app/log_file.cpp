#include "tarvine/app/log_file.hpp"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "tarvine/fs/native_path.hpp"
#include "tarvine/fs/path.hpp"
#include "tarvine/util/unicode.hpp"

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

namespace {

std::filesystem::path log_file_older_part(const std::filesystem::path& file) {
    std::filesystem::path old = file;
    old += ".old";
    return old;
}

// What the file holds from before is kept, unless it holds nothing: a run that logged no error
// leaves the errors of the one before it in place. Nothing else may log while the frame opens its
// logs but the console and the logs already open, which is all this reaches.
void log_file_keep_older_lines(const std::filesystem::path& file) {
    std::error_code failed;
    const std::uintmax_t size = std::filesystem::file_size(file, failed);
    if (failed || size == 0)
        return;
    std::filesystem::rename(file, log_file_older_part(file), failed);
    if (failed)
        log_message(3, "Cannot keep the log '%s' of the last run as '%s': %s",
                    native_path_to_utf8(file), native_path_to_utf8(log_file_older_part(file)),
                    failed.message());
}

}  // namespace

log_file::log_file(const fs::path& file, std::filesystem::path native, int min_level,
                   std::size_t max_bytes)
    : min_level_(min_level), native_(std::move(native)), max_bytes_(max_bytes) {
    if (!native_.empty())
        log_file_keep_older_lines(native_);
    start(file.open_streambuf(fs::open_write));
}

namespace {

// Each line reaches the file when it is logged or not at all. A buffered file that the disk
// refuses keeps its oldest lines, drops every later one and writes the kept ones once the disk
// has room again, long after their time: on a full disk the log told of a pause menu minutes
// after it was shown.
std::unique_ptr<std::filebuf> open_unbuffered(const std::filesystem::path& file,
                                              std::ios::openmode mode) {
    auto buffer = std::make_unique<std::filebuf>();
    // Before opening: a file's buffer cannot be changed once it is open.
    buffer->pubsetbuf(nullptr, 0);
    if (!buffer->open(file, mode | std::ios::out | std::ios::binary))
        return nullptr;
    return buffer;
}

}  // namespace

void log_file::start(std::unique_ptr<std::streambuf> buffer) {
    buffer_ = std::move(buffer);
    // The file system made the file, and its directories; one with a native name is then
    // written unbuffered.
    if (buffer_ && !native_.empty())
        if (std::unique_ptr<std::filebuf> unbuffered = open_unbuffered(native_, std::ios::app))
            buffer_ = std::move(unbuffered);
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
    std::error_code ignored;
    std::filesystem::rename(native_, log_file_older_part(native_), ignored);
    std::unique_ptr<std::filebuf> fresh = open_unbuffered(native_, std::ios::trunc);
    if (!fresh)
        return false;
    buffer_ = std::move(fresh);
    written_ = 0;
    return true;
}

bool log_file::take_back(std::size_t bytes) {
    // Only a file written unbuffered has nothing of the part still on its way to the file.
    if (native_.empty())
        return false;
    std::error_code failed;
    const std::uintmax_t size = std::filesystem::file_size(native_, failed);
    if (failed || size < bytes)
        return false;
    // Shrinking takes no room: it works on a full disk.
    std::filesystem::resize_file(native_, size - bytes, failed);
    return !failed;
}

void log_file::write(int level, const std::string& line) {
    if (level < min_level_ || !buffer_ || full_)
        return;
    // The lines the file could not take are counted, and said once it takes one again.
    std::string text;
    if (lost_ > 0)
        text = std::string(torn_ ? "\n" : "") + "(" + std::to_string(lost_) + " line" +
               (lost_ == 1 ? "" : "s") + " could not be written to this file.)\n";
    text += line;
    if (written_ + text.size() > max_bytes_ && written_ != 0) {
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
    const std::streamsize size = static_cast<std::streamsize>(text.size());
    const std::streamsize done = std::max<std::streamsize>(buffer_->sputn(text.data(), size), 0);
    buffer_->pubsync();
    if (done == size) {
        written_ += static_cast<std::size_t>(done);
        lost_ = 0;
        torn_ = false;
        return;
    }
    // A full disk: the log has nowhere else to report it. The disk took what fitted in the
    // file's last block, which once ended a log in half a line; that part is taken back, so that
    // the file ends with the last line it took whole.
    ++lost_;
    if (done > 0 && !take_back(static_cast<std::size_t>(done))) {
        written_ += static_cast<std::size_t>(done);
        torn_ = true;
    }
}

}  // namespace tarvine
