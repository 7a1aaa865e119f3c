#include "tarvine/testing/unwritten_pipe.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "tarvine/testing/poll.hpp"
#include "tarvine/testing/temp_dir.hpp"

namespace tarvine::testing {
namespace {

// An open that waits for a writer is let go once the limit has passed, and says so; one that
// does not wait leaves nothing to report, however long the watch then lasts.
TEST(UnwrittenPipe, AnOpenThatWaitsIsLetGoAndReported) {
    const temp_dir dir;
    for (const bool waits : {true, false}) {
        SCOPED_TRACE(waits ? "an open that waits" : "an open that does not");
        unwritten_pipe pipe(dir.path() / (waits ? "waits" : "does not"),
                            std::chrono::milliseconds(100));
        struct stat st {};
        ASSERT_EQ(::stat(pipe.path().c_str(), &st), 0);
        EXPECT_TRUE(S_ISFIFO(st.st_mode));
        const int fd = ::open(pipe.path().c_str(), O_RDONLY | O_CLOEXEC | (waits ? 0 : O_NONBLOCK));
        ASSERT_GE(fd, 0);
        ::close(fd);
        // The watch past its limit, which found a reader to let go or none.
        pipe.wait_for_a_look();
        EXPECT_EQ(pipe.waited_for_a_writer(), waits);
    }
}

// The threads of this process other than the caller that are not asleep in the kernel.
std::vector<std::string> threads_awake() {
    std::vector<std::string> awake;
    const std::string self = std::to_string(::gettid());
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        const std::string id = task.path().filename().string();
        // One that ended since it was listed is no longer there to look at.
        if (id != self && !sleeps_in_kernel(std::stoi(id)) && std::filesystem::exists(task.path()))
            awake.push_back(id);
    }
    return awake;
}

// The tests fork right after making the pipe: its watcher, halfway through its start, would
// leave a sanitised child a lock of the allocator held for ever. Made, the pipe's watcher sleeps.
TEST(UnwrittenPipe, OnceMadeItsWatcherSleepsSoTheProcessMayFork) {
    const temp_dir dir;
    for (int i = 0; i < 20; ++i) {
        const unwritten_pipe pipe(dir.path() / std::to_string(i));
        ASSERT_EQ(threads_awake(), std::vector<std::string>{})
            << "a thread was still starting when the pipe was made (pipe " << i << ")";
    }
}

}  // namespace
}  // namespace tarvine::testing
