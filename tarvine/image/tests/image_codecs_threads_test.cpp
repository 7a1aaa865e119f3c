#include "tarvine/image/image_codecs.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace tarvine {
namespace {

// Each test runs in a process of its own, so these are the registry's first calls: they must not
// race to fill it.
TEST(ImageCodecsThreads, FirstCallsFromManyThreadsAtOnce) {
    multi_array<unsigned int, 2> image(2, 1);
    // Values every one of these formats keeps exactly.
    image.elements = {0x00FFFFFF, 0xFF000000};
    std::atomic<int> waiting{8};
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&, i] {
            --waiting;
            while (waiting > 0) {
            }
            const char* extension = i % 2 ? "bitmap" : "w7t";
            if (!has_image_codec("kmr") ||
                decode_image(encode_image(image, extension), extension) != image)
                ++failures;
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(failures, 0);
}

}  // namespace
}  // namespace tarvine
