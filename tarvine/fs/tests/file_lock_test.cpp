#include "tarvine/fs/file_lock.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <string>

#include "tarvine/testing/temp_dir.hpp"

namespace tarvine::fs {
namespace {

using tarvine::testing::temp_dir;
using outcome = file_lock::outcome;

const char* file_lock_outcome_name(outcome o) {
    switch (o) {
        case outcome::held:
            return "held";
        case outcome::held_elsewhere:
            return "held elsewhere";
        case outcome::unavailable:
            return "unavailable";
    }
    return "?";
}

// Whether a process that opens `file` afresh finds its lock taken: "held" or "free". A child
// forked from a holder shares the holder's own open file, so it opens one of its own.
std::string file_lock_seen_from_another_process(const std::filesystem::path& file) {
    const pid_t child = ::fork();
    if (child == 0) {
        const int fd = ::open(file.c_str(), O_RDWR | O_CLOEXEC);
        if (fd < 0)
            ::_exit(2);
        ::_exit(::flock(fd, LOCK_EX | LOCK_NB) == 0 ? 0 : errno == EWOULDBLOCK ? 1 : 2);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return "no answer";
    switch (WEXITSTATUS(status)) {
        case 0:
            return "free";
        case 1:
            return "held";
    }
    return "cannot be opened";
}

// A process that holds the lock keeps every other one out until it ends, and a kill, which
// leaves it no moment to let go, ends its hold as well as a return does.
TEST(FileLock, AnotherProcessIsKeptOutUntilTheHolderEndsKilledOrNot) {
    const temp_dir dir;
    const std::filesystem::path file = dir / "game.lock";
    int taken[2];
    ASSERT_EQ(::pipe(taken), 0);
    const pid_t holder = ::fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
        const file_lock lock(file);
        const char said = lock.result() == outcome::held ? 'y' : 'n';
        if (::write(taken[1], &said, 1) != 1)
            ::_exit(1);
        for (;;)
            ::pause();
    }
    ::close(taken[1]);
    char said = 0;
    EXPECT_EQ(::read(taken[0], &said, 1), 1);
    ::close(taken[0]);
    EXPECT_EQ(said, 'y') << "the first process did not get the lock";
    {
        const file_lock second(file);
        EXPECT_STREQ(file_lock_outcome_name(second.result()), "held elsewhere")
            << "a second process got the lock the first holds";
        EXPECT_EQ(second.why(), "");
    }
    ::kill(holder, SIGKILL);
    ::waitpid(holder, nullptr, 0);
    const file_lock after(file);
    EXPECT_STREQ(file_lock_outcome_name(after.result()), "held")
        << "the lock of a killed process was not let go of";
}

// One process asking twice, by any name of the file, shares its own hold instead of shutting
// itself out; the lock is let go of once the last of them, and of their copies, is.
TEST(FileLock, LocksOfOneProcessOnOneFileShareOneHold) {
    const temp_dir dir;
    const std::filesystem::path file = dir / "game.lock";
    std::optional<file_lock> first(file);
    ASSERT_EQ(first->result(), outcome::held);
    std::filesystem::create_directory_symlink(dir.path(), dir / "again");
    std::optional<file_lock> second(dir / "again" / "game.lock");
    EXPECT_STREQ(file_lock_outcome_name(second->result()), "held") << "the process shut itself out";
    first.reset();
    EXPECT_EQ(file_lock_seen_from_another_process(file), "held")
        << "letting go of one of the process's locks let go of the other";
    {
        const file_lock copy = *second;
        second.reset();
        EXPECT_EQ(file_lock_seen_from_another_process(file), "held")
            << "a copy of a lock does not hold it";
    }
    EXPECT_EQ(file_lock_seen_from_another_process(file), "free")
        << "the lock outlived every object that held it";
}

TEST(FileLock, ThatCannotBeMadeHoldsNothingAndSaysWhy) {
    const temp_dir dir;
    const file_lock nowhere(dir / "missing" / "game.lock");
    EXPECT_EQ(nowhere.result(), outcome::unavailable);
    EXPECT_EQ(nowhere.why(), "No such file or directory");
    std::filesystem::create_directory(dir / "a directory.lock");
    const file_lock on_a_directory(dir / "a directory.lock");
    EXPECT_EQ(on_a_directory.result(), outcome::unavailable);
    EXPECT_EQ(on_a_directory.why(), "Is a directory");
    EXPECT_EQ(file_lock().result(), outcome::unavailable);
}

}  // namespace
}  // namespace tarvine::fs
