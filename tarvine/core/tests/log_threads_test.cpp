// Run also under ThreadSanitizer: --gtest_filter='log_threads_test.*'.
#include <gtest/gtest.h>

#include <map>
#include <thread>
#include <vector>

#include "tarvine/core/log.hpp"
#include "tarvine/core/log_capture.hpp"

namespace tarvine {
namespace {

TEST(LogThreads, lines_from_many_threads_arrive_whole_and_in_one_order) {
    constexpr int threads = 8;
    constexpr int messages = 200;
    log_capture first;
    log_capture second;
    {
        std::vector<std::jthread> workers;
        for (int t = 0; t < threads; ++t) {
            workers.emplace_back([t] {
                for (int i = 0; i < messages; ++i) {
                    // Scopes on every thread change the shared counters while others log.
                    log_indent indent(i % 3 == 0 ? 1 : -1);
                    log_message(4, "thread %d message %d", t, i);
                    log_message(6, "raw");
                }
            });
        }
    }
    const auto lines = first.lines();
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(2 * threads * messages));
    EXPECT_EQ(lines, second.lines());
    std::map<int, int> next_message;
    for (const auto& l : lines) {
        if (l.level == 6) {
            EXPECT_EQ(l.line, "raw\n");
            continue;
        }
        int t = -1, i = -1;
        ASSERT_EQ(std::sscanf(l.text.c_str(), "thread %d message %d", &t, &i), 2) << l.line;
        EXPECT_EQ(i, next_message[t]++);
        EXPECT_EQ(l.line.back(), '\n');
    }
}

}  // namespace
}  // namespace tarvine
