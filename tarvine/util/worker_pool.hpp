#pragma once

// A process-wide pool of four worker threads that run queued jobs in submission order. Every job
// belongs to a job group, a movable handle through which jobs are submitted, waited for and
// cancelled. The pool starts with the first group made and stops when the start-up frame ends or
// at process exit, when jobs still queued are dropped and running ones are finished.

#include <cstdint>

// Callers that submit jobs include <boost/function.hpp>; this header stays light.
#include <boost/function/function_fwd.hpp>

namespace tarvine {

class thread_pool {
public:
    // A queued callable and the number of its group.
    struct job;
    // The one pool's workers, queue and counts; kept, like the job, out of this header.
    struct state;

    class job_group {
    public:
        // Takes the next group number; the first ever is 1.
        job_group();
        // Takes other's number and gives other a fresh one, so that destroying other cancels
        // nothing of this group.
        job_group(job_group&& other);
        job_group(const job_group&) = delete;
        job_group& operator=(const job_group&) = delete;
        job_group& operator=(job_group&&) = delete;
        // Cancels the group: when it returns, no job of the group runs or will run, so state
        // the jobs use may be freed next.
        ~job_group();

        // Queues the job. A job submitted while the group is being cancelled is dropped.
        void submit(boost::function<void()> job);
        // Blocks until every job submitted so far has run or been removed. A job must not wait
        // for, cancel or destroy its own group: it would wait for itself.
        void wait();
        // Removes the group's queued jobs without running them, then waits for its running jobs.
        void cancel();

        std::uint64_t number() const { return number_; }

    private:
        std::uint64_t number_;
    };

private:
    friend void thread_pool_shutdown();

    struct acquired;
    // Locks the pool mutex, creating the pool on first use.
    static acquired acquire();
    static void worker_main();
};

// Stops the pool: queued jobs are dropped, running ones finish, the workers are joined. The
// start-up frame calls it when the game's main function has returned; the pool also registers it
// to run at process exit, for programs without the frame. Calling it again does nothing.
void thread_pool_shutdown();

}  // namespace tarvine
