#include "tarvine/testing/unwritten_pipe.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>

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

}  // namespace
}  // namespace tarvine::testing
