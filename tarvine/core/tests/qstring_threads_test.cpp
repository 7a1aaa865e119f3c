#include <barrier>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tarvine/core/qstring.hpp"

namespace tarvine {
namespace {

constexpr int thread_count = 8;

void run_on_threads(const std::function<void(int)>& work) {
    std::vector<std::thread> threads;
    for (int t = 0; t < thread_count; ++t) {
        threads.emplace_back(work, t);
    }
    for (auto& thread : threads) {
        thread.join();
    }
}

// All threads intern the same texts at once, compare what they got, then drop their handles at
// once, so the last releases race each other; the next round must see fresh records.
TEST(QstringThreads, SameTextsGiveOneRecordAcrossThreads) {
    constexpr int rounds = 50;
    std::vector<std::string> texts = {"it", "evaluator", "en"};
    for (int i = 0; i < 13; ++i) {
        texts.push_back("shared thread text " + std::to_string(i));
    }
    const std::size_t n = texts.size();
    std::vector<std::uint32_t> ids(thread_count * n);
    std::vector<std::uint32_t> previous_round(n, 0);
    std::barrier sync(thread_count);
    std::vector<std::string> failures(thread_count);

    auto work = [&](int t) {
        for (int round = 0; round < rounds; ++round) {
            std::vector<qstring> held;
            for (std::size_t k = 0; k < n; ++k) {
                held.emplace_back(texts[(k + t) % n]);  // threads start at different texts
                ids[t * n + (k + t) % n] = held.back().id();
            }
            sync.arrive_and_wait();
            for (std::size_t k = 0; k < n; ++k) {
                if (ids[t * n + k] != ids[k]) {
                    failures[t] = texts[k] + " has two records";
                }
            }
            if (t == 0) {
                for (std::size_t k = 0; k < n; ++k) {
                    const bool predefined = k < 3;
                    // A record that went away must not come back with its old id.
                    if (predefined ? ids[k] > 1535 : ids[k] <= previous_round[k]) {
                        failures[t] = texts[k] + " kept or reused an id";
                    }
                    previous_round[k] = ids[k];
                }
            }
            sync.arrive_and_wait();
            held.clear();
            sync.arrive_and_wait();
        }
    };
    run_on_threads(work);
    for (const auto& failure : failures) {
        EXPECT_EQ(failure, "");
    }
    EXPECT_EQ(qstring("evaluator").id(), 1535u);
}

// Unsynchronised interning, copying and releasing of a few texts: every last release competes
// with an interning of the same text on another thread.
TEST(QstringThreads, InterningRacesTheLastRelease) {
    constexpr int iterations = 20000;
    const std::string texts[] = {"churn a", "churn b", "churn c", "churn d"};
    std::vector<int> wrong(thread_count, 0);

    auto work = [&](int t) {
        for (int i = 0; i < iterations; ++i) {
            const std::string& text = texts[(i + t) % 4];
            qstring q(text);
            qstring copy = q;
            q = qstring();
            if (copy.str() != text || copy.id() < 1536 || copy != qstring(text)) {
                ++wrong[t];
            }
        }
    };
    run_on_threads(work);
    for (int t = 0; t < thread_count; ++t) {
        EXPECT_EQ(wrong[t], 0) << "thread " << t;
    }
    for (const std::string& text : texts) {
        EXPECT_EQ(qstring(text).str(), text);
    }
}

}  // namespace
}  // namespace tarvine
