#include "tarvine/testing/unwritten_pipe.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <utility>

namespace tarvine::testing {

unwritten_pipe::unwritten_pipe(std::filesystem::path path, std::chrono::milliseconds limit)
    : path_(std::move(path)) {
    if (::mkfifo(path_.c_str(), 0600) != 0)
        throw std::system_error(errno, std::generic_category(), "mkfifo " + path_.string());
    watcher_ = std::thread([this, limit] { watch(limit); });
}

unwritten_pipe::~unwritten_pipe() {
    waited_for_a_writer();
}

bool unwritten_pipe::waited_for_a_writer() {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    stop_.notify_all();
    if (watcher_.joinable())
        watcher_.join();
    return released_;
}

void unwritten_pipe::watch(std::chrono::milliseconds limit) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (stop_.wait_for(lock, limit, [this] { return stopping_; }))
        return;
    // Past the limit, an open for writing that does not wait succeeds only while a reader has
    // the pipe open: one waiting in its open, which the writer lets go on. Until something reads,
    // it is refused (ENXIO), and asked again.
    while (!stop_.wait_for(lock, std::chrono::milliseconds(10), [this] { return stopping_; })) {
        const int fd = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) {
            ::close(fd);
            released_ = true;
        }
        ++looks_;
        looked_.notify_all();
    }
}

void unwritten_pipe::wait_for_a_look() {
    std::unique_lock<std::mutex> lock(mutex_);
    looked_.wait(lock, [this] { return looks_ > 0 || stopping_; });
}

}  // namespace tarvine::testing
