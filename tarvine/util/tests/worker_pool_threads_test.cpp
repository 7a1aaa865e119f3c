#include "tarvine/util/worker_pool.hpp"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <functional>
#include <latch>
#include <memory>
#include <mutex>
#include <optional>
#include <semaphore>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <boost/function.hpp>

#include "tarvine/testing/log_capture.hpp"
#include "tarvine/testing/poll.hpp"

namespace tarvine {
namespace {

using job_group = thread_pool::job_group;

// Keeps `count` of the four workers busy until freed, so that tests control how many jobs can
// run at once. Freeing one leaves a single worker, which runs the queue strictly in order.
class held_workers {
public:
    explicit held_workers(int count) : count_(count), started_(count) {
        for (int i = 0; i < count; ++i) {
            group_.submit([this] {
                started_.count_down();
                release_.acquire();
            });
        }
        started_.wait();
    }
    ~held_workers() {
        release_.release(count_ - freed_);
        group_.wait();
    }
    void free_one() {
        ++freed_;
        release_.release();
    }

private:
    int count_;
    int freed_ = 0;
    std::latch started_;
    std::counting_semaphore<4> release_{0};
    job_group group_;
};

// Runs `on_destroy` when the last copy of the callable holding it goes.
std::shared_ptr<void> destruction_signal(std::function<void()> on_destroy) {
    return std::shared_ptr<void>(nullptr, [f = std::move(on_destroy)](void*) { f(); });
}

class recorder {
public:
    boost::function<void()> job(std::string name) {
        return [this, name] {
            std::lock_guard lock(mutex_);
            order_.push_back(name);
        };
    }
    std::vector<std::string> order() const {
        std::lock_guard lock(mutex_);
        return order_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> order_;
};

TEST(WorkerPoolThreads, GroupNumbersCountFromOne) {
    // A fresh process, so that this group is the first ever.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            job_group first;
            std::exit(first.number() == 1 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");

    job_group a;
    job_group b;
    EXPECT_EQ(b.number(), a.number() + 1);
    job_group c(std::move(b));
    EXPECT_EQ(c.number(), a.number() + 1);
    // The moved-from handle took a fresh number, so destroying it leaves c's jobs alone.
    EXPECT_EQ(b.number(), a.number() + 2);
    EXPECT_EQ(job_group().number(), a.number() + 3);
}

TEST(WorkerPoolThreads, RunsJobsOfAllGroupsInSubmissionOrder) {
    recorder record;
    job_group a, b, c;
    {
        held_workers hold(4);
        a.submit(record.job("a1"));
        b.submit(record.job("b1"));
        a.submit(record.job("a2"));
        c.submit(record.job("c1"));
        b.submit(record.job("b2"));
        a.submit(record.job("a3"));
        hold.free_one();
        a.wait();
        b.wait();
        c.wait();
    }
    EXPECT_EQ(record.order(), (std::vector<std::string>{"a1", "b1", "a2", "c1", "b2", "a3"}));
}

TEST(WorkerPoolThreads, CancelRemovesOnlyItsGroupsQueuedJobs) {
    recorder record;
    job_group a, b, c;
    auto token = std::make_shared<int>(0);
    {
        held_workers hold(4);
        a.submit(record.job("a1"));
        b.submit([&record, token] { record.job("b1")(); });
        a.submit(record.job("a2"));
        b.submit([&record, token] { record.job("b2")(); });
        c.submit(record.job("c1"));
        b.cancel();
        // The removed jobs are destroyed, not run.
        EXPECT_EQ(token.use_count(), 1);
        hold.free_one();
        a.wait();
        c.wait();
    }
    EXPECT_EQ(record.order(), (std::vector<std::string>{"a1", "a2", "c1"}));
    // Cancelling ended: the group takes jobs again.
    b.submit(record.job("b3"));
    b.wait();
    EXPECT_EQ(record.order().back(), "b3");
}

TEST(WorkerPoolThreads, WaitBlocksUntilTheGroupsJobsEnd) {
    recorder record;
    job_group group;
    std::binary_semaphore go{0};
    int last = 0;  // written by a job, read after wait: wait must order the two
    std::atomic<int> done{0};
    for (int i = 1; i <= 20; ++i) {
        group.submit([&, i] {
            if (i == 20) {
                go.acquire();
                last = i;
                record.job("last job ends")();
            }
            ++done;
        });
    }
    std::latch waiting(1);
    std::thread waiter([&] {
        waiting.count_down();
        group.wait();
        record.job("wait returns")();
    });
    waiting.wait();
    // The last job is held until now: a wait that did not block would have returned already.
    record.job("last job released")();
    go.release();
    waiter.join();
    EXPECT_EQ(record.order(),
              (std::vector<std::string>{"last job released", "last job ends", "wait returns"}));
    EXPECT_EQ(done, 20);
    EXPECT_EQ(last, 20);

    job_group unused;
    unused.wait();  // nothing submitted: returns at once
}

// Destroying a handle removes its queued jobs and waits for its running one, so that the state
// the jobs use may be freed right after.
TEST(WorkerPoolThreads, DestroyingAHandleCancelsAndWaits) {
    held_workers hold(3);
    recorder record;
    auto state = std::make_unique<int>(0);
    std::optional<job_group> group(std::in_place);
    std::binary_semaphore started{0}, go{0};
    std::atomic<int> queued_ran{0};
    std::binary_semaphore queue_removed{0};
    auto token = destruction_signal([&] { queue_removed.release(); });
    group->submit([&, p = state.get()] {
        started.release();
        go.acquire();
        *p = 1;
        record.job("running job ends")();
    });
    started.acquire();
    for (int i = 0; i < 3; ++i)
        group->submit([&queued_ran, token] { ++queued_ran; });
    token.reset();

    std::thread destroyer([&] {
        group.reset();
        record.job("destroyed")();
    });
    // The running job may end only once the destruction has taken the queued jobs away: the
    // last of them going tells that.
    queue_removed.acquire();
    record.job("running job released")();
    go.release();
    destroyer.join();
    EXPECT_EQ(record.order(),
              (std::vector<std::string>{"running job released", "running job ends", "destroyed"}));
    EXPECT_EQ(*state, 1);
    state.reset();
    EXPECT_EQ(queued_ran, 0);
}

TEST(WorkerPoolThreads, JobsSubmittedDuringCancelAreDropped) {
    held_workers hold(3);
    job_group group;
    std::binary_semaphore started{0}, go{0}, cancelling{0};
    std::atomic<bool> dropped_ran{false}, later_ran{false};
    group.submit([&] {
        started.release();
        go.acquire();
        // The group is being cancelled now: this job is dropped.
        group.submit([&] { dropped_ran = true; });
    });
    started.acquire();
    // Its destruction tells that the cancellation has begun removing the queue.
    group.submit([signal = destruction_signal([&] { cancelling.release(); })] {});

    std::thread canceller([&] { group.cancel(); });
    cancelling.acquire();
    go.release();
    canceller.join();
    group.submit([&] { later_ran = true; });
    group.wait();
    EXPECT_FALSE(dropped_ran);
    EXPECT_TRUE(later_ran);
}

TEST(WorkerPoolThreads, FailingJobsAreLoggedAndTheWorkersGoOn) {
    log_capture capture;
    held_workers hold(3);
    job_group group;
    std::atomic<bool> ran{false};
    group.submit([] { throw std::runtime_error("job failed"); });
    group.submit(boost::function<void()>());
    group.submit([&] { ran = true; });
    group.wait();
    EXPECT_TRUE(ran);
    const auto texts = capture.texts();
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0], "job failed");
    EXPECT_NE(texts[1].find("call to empty boost::function"), std::string::npos) << texts[1];
}

void say(const char* text) {
    if (::write(2, text, std::char_traits<char>::length(text)) < 0)
        std::abort();
}

// Whether the pool has stopped: a stopped pool drops a job at once, a running one queues it.
bool pool_stopped(job_group& probe) {
    const auto token = std::make_shared<int>(0);
    probe.submit([token] {});
    return token.use_count() == 1;
}

// Whether the exit has stopped the pool and waits for the workers: its thread then sleeps in
// the kernel, joining them.
bool exit_waits(job_group& probe, pid_t exiting_thread) {
    using tarvine::testing::poll_until;
    return poll_until([&] { return pool_stopped(probe); }) &&
           poll_until([&] { return tarvine::testing::sleeps_in_kernel(exiting_thread); });
}

// At exit the running jobs finish before the exit goes on, and the queued ones are dropped. The
// running jobs end only once the exit has stopped the pool and waits for them, however long the
// exit takes to get there: a pool that let them run on would be seen every time.
TEST(WorkerPoolThreads, ExitFinishesRunningJobsOnly) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            // Registered before the pool starts, so it runs after the pool's own exit handler.
            std::atexit([] { say("exit goes on\n"); });
            const pid_t main_thread = ::gettid();
            std::latch started(4);
            job_group group;
            // Its jobs stay queued behind the four running ones until the stop drops them.
            job_group probe;
            for (int i = 0; i < 4; ++i) {
                group.submit([&] {
                    started.count_down();
                    say(exit_waits(probe, main_thread) ? "finished\n"
                                                       : "the exit did not wait for the job\n");
                });
            }
            started.wait();
            group.submit([] { say("queued job ran\n"); });
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "^(finished\n){4}exit goes on\n$");
}

}  // namespace
}  // namespace tarvine
