#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <latch>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <boost/function.hpp>

#include "tarvine/fs/path.hpp"
#include "tarvine/fs/res_archive_writer.hpp"
#include "tarvine/fs/tests/mount_test_files.hpp"
#include "tarvine/testing/temp_dir.hpp"
#include "tarvine/util/worker_pool.hpp"

namespace tarvine::fs {
namespace {

using tarvine::testing::spill;
using testing::base_scratch;

// Threads that look up, resolve and read the same fresh names at once, and drop them so that
// others make them again, all see the right contents.
TEST(NodeThreads, ConcurrentLookupsResolveToTheSameFiles) {
    base_scratch dir;
    std::map<std::string, std::string> packed;
    for (int i = 0; i < 20; ++i) {
        const std::string name = std::string("f").append(std::to_string(i));
        spill(dir / ("plain/sub/" + name), "plain " + name);
        packed["in/" + name] = "packed " + name;
    }
    spill(dir / "pack", pack_res_archive(packed, res_method_zstd));

    std::atomic<int> go{0};
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            ++go;
            while (go.load() < 8)
                std::this_thread::yield();
            for (int round = 0; round < 20; ++round) {
                for (int i = 0; i < 20; ++i) {
                    const std::string name = std::string("f").append(std::to_string((i + t) % 20));
                    const path plain(dir.name() + "/plain/sub/" + name);
                    const path inner = path(dir.name() + "/pack") / ("in/" + name);
                    if (plain.read() != "plain " + name)
                        ++wrong;
                    if (inner.read() != "packed " + name)
                        ++wrong;
                    if (!plain.exists() || !inner.exists())
                        ++wrong;
                }
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(0, wrong.load());
}

// Without the start-up frame the worker pool stops at exit, after the statics made later than it
// are gone: what the jobs use must outlive them. The node cache is made here after the pool.
TEST(NodeThreads, WorkerPoolJobLookingUpNamesDuringExit) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            std::latch started(1);
            auto* const group = new thread_pool::job_group;
            get_node("PWD/first");
            group->submit([&] {
                started.count_down();
                for (int i = 0; i < 20000; ++i)
                    get_node("PWD/looked_up/" + std::to_string(i));
            });
            started.wait();
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace tarvine::fs
