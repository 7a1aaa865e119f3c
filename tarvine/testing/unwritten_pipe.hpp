#pragma once

// A named pipe that nothing writes to, for tests of code that must pass one over without waiting:
// an ordinary open of it for reading waits for a writer, for ever. Should the code under test
// wait so, a writer comes once the limit has passed and lets the open go on, so that the test
// fails saying what waited instead of hanging until its deadline. The limit only turns a hang
// into that failure: it lies far above what an open takes on a loaded machine.

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>

#include <sys/types.h>

namespace tarvine::testing {

class unwritten_pipe {
public:
    // Makes the pipe at `path` and starts watching it; returns once the watcher sleeps, so that
    // the test may fork at once (until the limit, when the watcher wakes to look).
    explicit unwritten_pipe(std::filesystem::path path,
                            std::chrono::milliseconds limit = std::chrono::seconds(20));
    unwritten_pipe(const unwritten_pipe&) = delete;
    unwritten_pipe& operator=(const unwritten_pipe&) = delete;
    // Stops watching; the pipe stays, in the test's scratch directory.
    ~unwritten_pipe();

    const std::filesystem::path& path() const noexcept { return path_; }
    // Stops watching, and whether a reader had to be let go by a writer: something opened the
    // pipe and waited for one.
    bool waited_for_a_writer();
    // Returns once the watcher, past its limit, has looked for a waiting reader at least once,
    // so that what waited_for_a_writer then says comes from a watch that ran its course.
    void wait_for_a_look();

private:
    void watch(std::chrono::milliseconds limit);

    std::filesystem::path path_;
    std::mutex mutex_;
    std::condition_variable stop_;
    std::condition_variable looked_;
    std::condition_variable started_;
    // The watcher's thread id, once it runs.
    pid_t watcher_id_ = 0;
    bool stopping_ = false;
    bool released_ = false;
    // Times the watcher looked for a waiting reader.
    int looks_ = 0;
    std::thread watcher_;
};

}  // namespace tarvine::testing
