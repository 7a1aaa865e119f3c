#include "tarvine/fs/dir_archive.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tarvine/fs/tests/dir_archive_test_support.hpp"
#include "tarvine/testing/log_capture.hpp"
#include "tarvine/testing/poll.hpp"
#include "tarvine/testing/temp_dir.hpp"

namespace tarvine::fs {
namespace {

using tarvine::testing::slurp;
using tarvine::testing::temp_dir;
using testing::errors_of;
using testing::file_calls_override;
using testing::writer_gate;

// The last holder lets the archive go on the writer thread itself (here inside the writer's
// close call), where the writer cannot be joined: the writer finishes the queue alone.
struct let_go_on_close {
    static inline std::shared_ptr<dir_archive> held;
    static inline std::mutex mutex;
    static inline std::condition_variable changed;
    static inline int closes = 0;

    static int close(int fd) {
        held.reset();
        const int result = ::close(fd);
        // Notified under the lock: once the test has seen the count it may end, and the
        // condition variable with it.
        std::lock_guard lock(mutex);
        ++closes;
        changed.notify_all();
        return result;
    }
};

TEST(DirArchiveThreads, DestroyedOnItsWriterThreadTheWriterFinishesTheQueue) {
    temp_dir dir;
    log_capture log;
    auto calls = dir_archive::default_file_calls();
    calls.fsync = writer_gate::fsync;
    calls.close = let_go_on_close::close;
    file_calls_override seam(calls);
    {
        writer_gate::closed gate;
        auto archive = std::make_shared<dir_archive>(dir.str());
        for (const char* name : {"a", "b", "c"})
            archive->write(name, name);
        let_go_on_close::held = std::move(archive);
    }
    {
        std::unique_lock lock(let_go_on_close::mutex);
        let_go_on_close::changed.wait(lock, [] { return let_go_on_close::closes == 3; });
    }
    // "c" is renamed after its close; the writer then ends by itself.
    EXPECT_TRUE(tarvine::testing::poll_until([&] { return slurp(dir / "c") == "c"; }))
        << "\"c\" never arrived";
    for (const char* name : {"a", "b", "c"})
        EXPECT_EQ(slurp(dir / name), name);
    EXPECT_TRUE(errors_of(log).empty());
}

TEST(DirArchiveThreads, WritesRacingFlushesAreNeverLost) {
    temp_dir dir;
    {
        dir_archive archive(dir.str());
        std::atomic<bool> done{false};
        std::thread flusher([&] {
            while (!done)
                archive.flush();
        });
        std::vector<std::thread> writers;
        for (int t = 0; t < 4; ++t)
            writers.emplace_back([&, t] {
                for (int i = 0; i < 50; ++i) {
                    const std::string name = std::string("t")
                                                 .append(std::to_string(t))
                                                 .append("_")
                                                 .append(std::to_string(i % 5));
                    archive.write(name, std::to_string(i));
                    if (archive.read_string(name).empty())
                        ADD_FAILURE() << name;
                }
            });
        for (auto& w : writers)
            w.join();
        done = true;
        flusher.join();
        // Every write above has been carried out or is queued for a running writer.
        for (int t = 0; t < 4; ++t)
            for (int k = 0; k < 5; ++k) {
                const std::string name = std::string("t")
                                             .append(std::to_string(t))
                                             .append("_")
                                             .append(std::to_string(k));
                EXPECT_EQ(archive.read_string(name), std::to_string(45 + k)) << name;
            }
        archive.flush();
    }
    for (int t = 0; t < 4; ++t)
        for (int k = 0; k < 5; ++k) {
            const std::string name =
                std::string("t").append(std::to_string(t)).append("_").append(std::to_string(k));
            EXPECT_EQ(slurp(dir / name), std::to_string(45 + k)) << name;
        }
}

// A write waited for (the save a player quits on) takes the place of the write of its name that
// the writer is storing, held here in its sync: that one never becomes the file, so that the disk
// takes the newest data once, and the backup is the file both were to replace.
TEST(DirArchiveThreads, AWriteWaitedForTakesThePlaceOfTheOneBeingStored) {
    temp_dir dir;
    log_capture log;
    auto calls = dir_archive::default_file_calls();
    calls.fsync = writer_gate::fsync;
    file_calls_override seam(calls);
    dir_archive archive(dir.str());
    archive.write_and_wait("save", "old");
    std::jthread quit;
    {
        writer_gate::closed gate;
        archive.write("save", "in flight");
        ASSERT_TRUE(writer_gate::await_held()) << "the writer never stored the write";
        quit = std::jthread([&] { archive.write_and_wait("save", "newest"); });
        // Queued once the name reads it.
        ASSERT_TRUE(
            tarvine::testing::poll_until([&] { return archive.read_string("save") == "newest"; }));
    }
    quit.join();
    EXPECT_EQ(slurp(dir / "save"), "newest");
    EXPECT_EQ(slurp(dir / "save.bak"), "old") << "the write being stored became the file first";
    EXPECT_FALSE(std::filesystem::exists(dir / "save.new"));
    EXPECT_TRUE(errors_of(log).empty());
}

// Other programs add and remove folders while the game lists its data: a folder that vanishes
// between reading its parent and reading it is simply not listed.
TEST(DirArchiveThreads, FoldersRemovedWhileListingAreLeftOut) {
    temp_dir dir;
    tarvine::testing::spill(dir / "kept.txt", "k");
    // Stopped and joined however the test ends.
    std::jthread churn([&](std::stop_token stop) {
        for (int i = 0; !stop.stop_requested(); ++i) {
            const auto folder = dir / ("churn" + std::to_string(i % 8));
            tarvine::testing::spill(folder / "deep/x.txt", "x");
            std::error_code ignored;
            std::filesystem::remove_all(folder, ignored);
        }
    });
    dir_archive archive(dir.str());
    for (int i = 0; i < 2000; ++i) {
        name_list names;
        ASSERT_NO_THROW(names = archive.list("")) << "listing " << i;
        ASSERT_FALSE(names.empty());
        EXPECT_EQ("kept.txt", names.back());
    }
}

}  // namespace
}  // namespace tarvine::fs
