#include "tarvine/fs/file_lock.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>

#include "tarvine/testing/temp_dir.hpp"

extern char** environ;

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

// The game shows a message box in a process forked from it without exec, which shares the
// game's open files: the game killed while the box is up must let go of its lock all the same,
// or every later start finds it held until the player closes the box.
TEST(FileLock, EndsWithItsHolderThoughAProcessForkedFromItLivesOn) {
    const temp_dir dir;
    const std::filesystem::path file = dir / "game.lock";
    int started[2];
    int box_lives[2];
    ASSERT_EQ(::pipe(started), 0);
    ASSERT_EQ(::pipe(box_lives), 0);
    const pid_t holder = ::fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
        const file_lock lock(file);
        if (lock.result() != outcome::held)
            ::_exit(1);
        if (::fork() == 0) {
            // The box: it says it is up, and lives until the test closes its end of the pipe.
            ::close(box_lives[1]);
            const char said = file_lock(file).result() == outcome::held_elsewhere ? 'y' : 'n';
            char ignored = 0;
            if (::write(started[1], &said, 1) == 1)
                while (::read(box_lives[0], &ignored, 1) != 0 && errno == EINTR) {
                }
            ::_exit(0);
        }
        for (;;)
            ::pause();
    }
    ::close(started[1]);
    ::close(box_lives[0]);
    char said = 0;
    EXPECT_EQ(::read(started[0], &said, 1), 1) << "the holder's forked process did not start";
    ::close(started[0]);
    EXPECT_EQ(said, 'y') << "a process forked from the holder took the holder's lock for its own";
    ::kill(holder, SIGKILL);
    ::waitpid(holder, nullptr, 0);
    EXPECT_EQ(file_lock_seen_from_another_process(file), "free")
        << "the process forked from the killed holder, still running, holds its lock";
    ::close(box_lives[1]);
}

// A program the holder starts (the game starts a web browser, with posix_spawn, which runs no
// fork handlers) may run long after the holder ends, and must not hold its lock meanwhile.
TEST(FileLock, AProgramStartedWhileItIsHeldDoesNotHoldIt) {
    const temp_dir dir;
    const std::filesystem::path file = dir / "game.lock";
    int program_lives[2];
    ASSERT_EQ(::pipe2(program_lives, O_CLOEXEC), 0);
    std::optional<file_lock> lock(file);
    ASSERT_EQ(lock->result(), outcome::held);
    // "cat" reading the pipe lives until the test closes its end.
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_adddup2(&actions, program_lives[0], 0);
    ::posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    char name[] = "cat";
    char* const argv[] = {name, nullptr};
    pid_t program = -1;
    const int spawned = ::posix_spawnp(&program, name, &actions, nullptr, argv, environ);
    ::posix_spawn_file_actions_destroy(&actions);
    ::close(program_lives[0]);
    ASSERT_EQ(spawned, 0) << std::strerror(spawned);
    lock.reset();
    EXPECT_EQ(file_lock_seen_from_another_process(file), "free")
        << "the program started while the lock was held holds it after the holder let go";
    ::close(program_lives[1]);
    ::waitpid(program, nullptr, 0);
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
