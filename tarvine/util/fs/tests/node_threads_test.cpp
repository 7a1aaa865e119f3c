/*
 * Stresses concurrent use of file-system nodes: eight threads repeatedly read the same twenty
 * plain files and twenty archive members through paths they build afresh. Each file's text
 * contains its own name, so a mixed-up lookup shows as wrong contents. The threads only count
 * mismatches in an atomic, and the main thread checks the total after joining them.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <thread>
#include <vector>

#include "tarvine/util/fs/path.hpp"
#include "tarvine/util/fs/res_archive_writer.hpp"
#include "tarvine/util/fs/tests/mount_test_files.hpp"
#include "tarvine/util/fs/tests/test_files.hpp"

namespace tarvine::fs {
namespace {

using testing::base_scratch;
using testing::spill;

// Threads that look up, resolve and read the same fresh names at once, and drop them so that
// others make them again, all see the right contents.
TEST(NodeThreads, ConcurrentLookupsResolveToTheSameFiles) {
    base_scratch dir;
    std::map<std::string, std::string> packed;
    for (int i = 0; i < 20; ++i) {
        const std::string name = "f" + std::to_string(i);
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
            // Holds each thread until all eight have started, so that their first lookups overlap.
            // The number must match the count of threads created, or the wait would not end.
            while (go.load() < 8)
                std::this_thread::yield();
            for (int round = 0; round < 20; ++round) {
                for (int i = 0; i < 20; ++i) {
                    // Each thread starts one name further on: thread 3 goes from f3 through f19
                    // and then f0 to f2.
                    const std::string name = "f" + std::to_string((i + t) % 20);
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

}  // namespace
}  // namespace tarvine::fs
