#include "tarvine/glimmora/bitmap.hpp"

#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tarvine/glimmora/bitmap_data.hpp"

namespace tarvine::glimmora {
namespace {

// Bitmaps may be copied and dropped on any thread: the count of their data is atomic, and the
// shared empty data is made once however many threads ask for it first.
TEST(BitmapThreads, CopiesOnManyThreads) {
    bitmap original(4, 4);
    original.row(0)[0] = 0x00102030;
    std::vector<std::thread> threads;
    std::vector<const bitmap_data*> empties(4);
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&original, &empty = empties[t]] {
            for (int i = 0; i < 10000; ++i) {
                const bitmap copy = original;
                const bitmap second = copy;
                (void)second;
            }
            empty = &bitmap().data();
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(original.data().use_count(), 1u);
    for (const bitmap_data* empty : empties)
        EXPECT_EQ(empty, &bitmap().data());
}

}  // namespace
}  // namespace tarvine::glimmora
