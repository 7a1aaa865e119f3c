#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <latch>
#include <mutex>

#include <boost/function.hpp>

#include "tarvine/app/run_main.hpp"
#include "tarvine/app/user_data.hpp"
#include "tarvine/testing/temp_dir.hpp"
#include "tarvine/util/worker_pool.hpp"

namespace tarvine {
namespace {

using namespace std::chrono_literals;
using job_group = thread_pool::job_group;

// A job still running when the game's main function returns: the start-up frame joins the pool
// before it returns, so the job never outlives it into the exit.
std::latch job_started(1);
std::mutex main_returned_mutex;
std::condition_variable main_returned_changed;
bool main_returned = false;
bool job_saw_main_return = false;
std::latch job_ended(1);

int main_leaving_a_job() {
    // Never destroyed: destroying the handle would itself wait for the job.
    static job_group* const group = new job_group;
    group->submit([] {
        job_started.count_down();
        std::unique_lock lock(main_returned_mutex);
        job_saw_main_return =
            main_returned_changed.wait_for(lock, 500ms, [] { return main_returned; });
        lock.unlock();
        job_ended.count_down();
    });
    job_started.wait();
    return 0;
}

TEST(RunMainThreads, StartUpFrameJoinsTheWorkerPoolBeforeItReturns) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            int result;
            {
                // Gone before the exit, which leaves destructors of locals unrun.
                testing::temp_dir dir;
                set_user_data_dir(dir.path());
                result = run_main(main_leaving_a_job);
            }
            {
                std::lock_guard lock(main_returned_mutex);
                main_returned = true;
            }
            main_returned_changed.notify_all();
            job_ended.wait();
            std::exit(result == 0 && !job_saw_main_return ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace tarvine
