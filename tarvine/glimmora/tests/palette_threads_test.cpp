#include "tarvine/glimmora/palette.hpp"

#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace tarvine::glimmora {
namespace {

// Copies of one palette made and dropped on several threads at once share one block and free it
// once: the count is atomic. Each thread then writes its own copy, which gives it its own table.
TEST(PaletteThreads, CopiesOnManyThreads) {
    const palette original;
    std::vector<std::thread> threads;
    std::vector<palette> results(4, original);
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&original, &result = results[t], t] {
            for (int i = 0; i < 10000; ++i) {
                palette copy = original;
                palette second = copy;
                (void)second;
            }
            palette mine = original;
            mine[t] = 0xff000000u;
            result = mine;
        });
    }
    for (auto& thread : threads)
        thread.join();
    for (int t = 0; t < 4; ++t) {
        EXPECT_EQ(std::as_const(results[t])[t], 0xff000000u);
        EXPECT_EQ(original[t], 0x00010101u * t);
    }
}

}  // namespace
}  // namespace tarvine::glimmora
