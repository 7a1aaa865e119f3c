#include "tarvine/util/worker_pool.hpp"

#include <array>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <boost/function.hpp>

#include "tarvine/core/error.hpp"

namespace tarvine {

struct thread_pool::job {
    boost::function<void()> function;
    std::uint64_t group = 0;
};

struct thread_pool::state {
    void start();
    std::uint64_t take_group_number() { return next_group++; }
    std::int32_t count(std::uint64_t group) const;
    // Lowers the group's count by n and wakes the waiters when it drops to 0.
    void finished(std::uint64_t group, std::int32_t n);

    std::array<std::thread, 4> workers;
    bool stop = false;
    std::uint64_t next_group = 1;
    std::deque<job> queue;
    // Jobs submitted and not yet finished or removed, per group; a group without entry has none.
    std::unordered_map<std::uint64_t, std::int32_t> running;
    std::unordered_set<std::uint64_t> cancelling;
    std::condition_variable work_available;
    std::condition_variable job_finished;
};

struct thread_pool::acquired {
    std::unique_lock<std::mutex> lock;
    state& pool;
};

namespace {

// Created before the pool and destroyed after it, by its own exit-time destruction.
std::mutex& pool_mutex() {
    static std::mutex mutex;
    return mutex;
}

// Guarded by pool_mutex. The pool is made once and never freed: after the exit-time shutdown a
// late handle (a static destroyed afterwards) still finds a stopped pool, not freed memory.
thread_pool::state* pool_instance = nullptr;

}  // namespace

thread_pool::acquired thread_pool::acquire() {
    std::unique_lock lock(pool_mutex());
    if (pool_instance == nullptr) {
        std::unique_ptr<state> pool(new state);
        pool->start();
        pool_instance = pool.release();
        std::atexit(thread_pool_shutdown);
    }
    return {std::move(lock), *pool_instance};
}

void thread_pool::state::start() {
    for (std::size_t i = 0; i < workers.size(); ++i) {
        try {
            workers[i] = std::thread(worker_main);
        } catch (...) {
            // With no worker running the next operation may try again; a running worker
            // already waits for the pool mutex and cannot be taken back.
            if (i == 0)
                throw;
            std::terminate();
        }
    }
}

std::int32_t thread_pool::state::count(std::uint64_t group) const {
    const auto found = running.find(group);
    return found == running.end() ? 0 : found->second;
}

void thread_pool::state::finished(std::uint64_t group, std::int32_t n) {
    const auto found = running.find(group);
    if (found == running.end())
        return;
    found->second -= n;
    if (found->second <= 0) {
        running.erase(found);
        job_finished.notify_all();
    }
}

void thread_pool::worker_main() {
    for (;;) {
        job next;
        {
            std::unique_lock lock(pool_mutex());
            state& pool = *pool_instance;
            pool.work_available.wait(lock, [&] { return pool.stop || !pool.queue.empty(); });
            if (pool.stop)
                return;
            next = std::move(pool.queue.front());
            pool.queue.pop_front();
        }
        try {
            // An empty callable raises boost::bad_function_call.
            next.function();
        } catch (...) {
            // One failing job must not end the process nor keep its group's waiters waiting.
            log_current_exception();
        }
        const std::uint64_t group = next.group;
        // The callable and its captures go before the count falls, so that a waiter may free
        // whatever they refer to as soon as it returns.
        next.function.clear();
        std::lock_guard lock(pool_mutex());
        pool_instance->finished(group, 1);
    }
}

thread_pool::job_group::job_group() : number_(acquire().pool.take_group_number()) {}

thread_pool::job_group::job_group(job_group&& other) : number_(other.number_) {
    other.number_ = acquire().pool.take_group_number();
}

thread_pool::job_group::~job_group() {
    try {
        cancel();
    } catch (...) {
    }
}

void thread_pool::job_group::submit(boost::function<void()> job) {
    acquired held = acquire();
    std::unique_lock<std::mutex>& lock = held.lock;
    state& pool = held.pool;
    // Dropped jobs are destroyed with the argument, after the lock is released.
    if (pool.stop || pool.cancelling.contains(number_))
        return;
    pool.queue.push_back({std::move(job), number_});
    ++pool.running[number_];
    lock.unlock();
    pool.work_available.notify_one();
}

void thread_pool::job_group::wait() {
    acquired held = acquire();
    std::unique_lock<std::mutex>& lock = held.lock;
    state& pool = held.pool;
    pool.job_finished.wait(lock, [&] { return pool.count(number_) == 0; });
}

void thread_pool::job_group::cancel() {
    acquired held = acquire();
    std::unique_lock<std::mutex>& lock = held.lock;
    state& pool = held.pool;
    if (pool.cancelling.contains(number_)) {
        // Another thread cancels this group; finish when it would.
        pool.job_finished.wait(lock, [&] { return pool.count(number_) == 0; });
        return;
    }
    pool.cancelling.insert(number_);

    std::vector<job> removed;
    std::deque<job> kept;
    for (job& queued : pool.queue) {
        if (queued.group == number_) {
            removed.push_back(std::move(queued));
        } else {
            kept.push_back(std::move(queued));
        }
    }
    pool.queue.swap(kept);

    // Removed jobs are destroyed without the lock: their captures may own job groups, whose
    // destruction takes it again. The group stays marked, so nothing is queued meanwhile.
    lock.unlock();
    const auto n = static_cast<std::int32_t>(removed.size());
    removed.clear();
    kept.clear();
    lock.lock();

    pool.finished(number_, n);
    pool.job_finished.wait(lock, [&] { return pool.count(number_) == 0; });
    pool.cancelling.erase(number_);
}

void thread_pool_shutdown() {
    thread_pool::state* pool;
    {
        std::lock_guard lock(pool_mutex());
        pool = pool_instance;
        if (pool == nullptr || pool->stop)
            return;
        pool->stop = true;
    }
    pool->work_available.notify_all();
    // A worker running a job finishes it before it sees the stop flag.
    for (std::thread& worker : pool->workers)
        worker.join();

    std::unique_lock lock(pool_mutex());
    std::deque<thread_pool::job> dropped;
    dropped.swap(pool->queue);
    lock.unlock();
    std::vector<std::uint64_t> groups;
    for (thread_pool::job& job : dropped)
        groups.push_back(job.group);
    dropped.clear();
    lock.lock();
    for (std::uint64_t group : groups)
        pool->finished(group, 1);
}

}  // namespace tarvine
