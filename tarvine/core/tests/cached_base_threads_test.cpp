#include "tarvine/core/cached_base.hpp"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace tarvine {
namespace {

struct counting_entry : cached_base {
    // Unmarked before its own part is gone, as purges on other threads may still ask it.
    ~counting_entry() override { set_cached(false); }
    bool drop() override {
        ++drops;
        return true;
    }
    int drops = 0;  // only changed under the registry's lock
};

// Entries are marked, moved and destroyed on several threads while others purge: the registry's
// lock keeps the list whole.
TEST(CachedBaseThreads, MarkingAndPurgingConcurrently) {
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([] {
            for (int round = 0; round < 2000; ++round) {
                counting_entry a, b;
                a.set_cached(true);
                b.set_cached(true);
                a.set_cached(true);
                b.set_cached(false);
            }
        });
    }
    for (int t = 0; t < 2; ++t) {
        threads.emplace_back([] {
            for (int round = 0; round < 2000; ++round)
                cached_base::purge();
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_FALSE(cached_base::purge());
}

}  // namespace
}  // namespace tarvine
