#include <gtest/gtest.h>

#include <sys/types.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <latch>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tarvine/core/log.hpp"
#include "tarvine/testing/log_capture.hpp"
#include "tarvine/testing/poll.hpp"

namespace tarvine {
namespace {

TEST(LogThreads, LinesFromManyThreadsArriveWholeAndInOneOrder) {
    constexpr int threads = 8;
    constexpr int messages = 200;
    log_capture first;
    log_capture second;
    {
        std::vector<std::jthread> workers;
        for (int t = 0; t < threads; ++t) {
            workers.emplace_back([t] {
                for (int i = 0; i < messages; ++i) {
                    // Scopes on every thread change the shared counters while others log.
                    log_indent indent(i % 3 == 0 ? 1 : -1);
                    log_message(4, "thread %d message %d", t, i);
                    log_message(6, "raw");
                }
            });
        }
    }
    const auto lines = first.lines();
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(2 * threads * messages));
    EXPECT_EQ(lines, second.lines());
    std::map<int, int> next_message;
    for (const auto& l : lines) {
        if (l.level == 6) {
            EXPECT_EQ(l.line, "raw\n");
            continue;
        }
        int t = -1, i = -1;
        ASSERT_EQ(std::sscanf(l.text.c_str(), "thread %d message %d", &t, &i), 2) << l.line;
        EXPECT_EQ(i, next_message[t]++);
        EXPECT_EQ(l.line.back(), '\n');
    }
}

// A logger whose write holds the log lock until the gate opens (or the wait times out), so that
// tests can act while a line is being written.
class holding_logger : public logger {
public:
    explicit holding_logger(std::chrono::milliseconds longest) : longest_(longest) {
        set_registered(true);
    }
    ~holding_logger() override { set_registered(false); }

    void write(int, const std::string&) override {
        std::unique_lock lock(mutex_);
        if (held_)
            return;
        held_ = true;
        in_write_.notify_all();
        gate_.wait_for(lock, longest_, [this] { return open_; });
    }
    void wait_until_in_write() {
        std::unique_lock lock(mutex_);
        in_write_.wait(lock, [this] { return held_; });
    }
    void open() {
        {
            std::lock_guard lock(mutex_);
            open_ = true;
        }
        gate_.notify_all();
    }

private:
    std::chrono::milliseconds longest_;
    std::mutex mutex_;
    std::condition_variable in_write_, gate_;
    bool held_ = false;
    bool open_ = false;
};

class counting_logger : public logger {
public:
    void write(int, const std::string&) override { ++lines; }
    std::atomic<int> lines{0};
};

TEST(LogThreads, RegisteringFromTwoThreadsAtOnceRegistersOnce) {
    holding_logger holder(std::chrono::minutes(1));
    counting_logger target;
    std::thread writer([] { log_message(2, "held"); });
    holder.wait_until_in_write();
    // Both ask while the lock is taken; the first to get it registers, the second finds it done.
    std::vector<std::thread> registering;
    for (int i = 0; i < 2; ++i) {
        std::latch started(1);
        std::atomic<pid_t> id{0};
        registering.emplace_back([&] {
            id = gettid();
            started.count_down();
            target.set_registered(true);
        });
        started.wait();
        // Blocked on the log lock.
        EXPECT_TRUE(testing::poll_until([&] { return testing::sleeps_in_kernel(id); }))
            << "a registering thread never blocked";
    }
    holder.open();
    writer.join();
    for (std::thread& t : registering)
        t.join();
    log_message(2, "once");
    EXPECT_EQ(target.lines, 1);
    target.set_registered(false);
    log_message(2, "not at all");
    EXPECT_EQ(target.lines, 1);
}

// Armed in a child that exits while a line is being written: destroyed after the loggers'
// registry (made later), it lets the line's write return and waits for its thread.
struct exit_line_writer {
    holding_logger* holder = nullptr;
    counting_logger* after = nullptr;  // registered behind the holder
    std::thread thread;
    ~exit_line_writer() {
        if (!holder)
            return;
        holder->open();
        thread.join();
    }
} exit_line;

TEST(LogThreads, RegistryClosedAtExitWaitsForTheLineBeingWritten) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            // Never destroyed: they are still registered when the registry goes.
            auto* holder = new holding_logger(std::chrono::milliseconds(300));
            exit_line.after = new counting_logger;
            exit_line.after->set_registered(true);
            exit_line.holder = holder;
            exit_line.thread = std::thread([] { log_message(2, "written during exit"); });
            holder->wait_until_in_write();
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace tarvine
