#include "tarvine/testing/unwritten_pipe.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <utility>

#include "tarvine/testing/poll.hpp"

namespace tarvine::testing {

unwritten_pipe::unwritten_pipe(std::filesystem::path path, std::chrono::milliseconds limit)
    : path_(std::move(path)) {
    if (::mkfifo(path_.c_str(), 0600) != 0)
        throw std::system_error(errno, std::generic_category(), "mkfifo " + path_.string());
    watcher_ = std::thread([this, limit] { watch(limit); });
    // The tests that use the pipe fork right after: a child forked while the watcher is halfway
    // through its start, inside the sanitizers' allocator, finds one of its locks held for ever
    // and hangs at its next allocation of that size. The watcher holds the mutex until its wait
    // lets go of it, and is then waited for until it sleeps there.
    std::unique_lock<std::mutex> lock(mutex_);
    started_.wait(lock, [this] { return watcher_id_ != 0; });
    const pid_t watcher = watcher_id_;
    lock.unlock();
    poll_until([watcher] { return sleeps_in_kernel(watcher); });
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
    watcher_id_ = ::gettid();
    started_.notify_all();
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
