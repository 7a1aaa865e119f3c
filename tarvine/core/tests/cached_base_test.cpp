#include "tarvine/core/cached_base.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

namespace tarvine {
namespace {

// An entry that answers as told and records the order in which purges ask.
struct entry : cached_base {
    entry(int id, bool answer, std::vector<int>& asked) : id(id), answer(answer), asked(asked) {}
    bool drop() override {
        asked.push_back(id);
        return answer;
    }
    int id;
    bool answer;
    std::vector<int>& asked;
};

struct purge_case {
    const char* name;
    std::vector<bool> answers;  // oldest first
    std::vector<int> asked;
    bool result;
};

// Keeps the case's raw bytes (heap addresses) out of the test's listed name.
void PrintTo(const purge_case& c, std::ostream* out) {
    *out << c.name;
}

class CachedBasePurge : public ::testing::TestWithParam<purge_case> {};

TEST_P(CachedBasePurge, AsksOldestFirstUntilHalfHaveDropped) {
    const purge_case& c = GetParam();
    std::vector<int> asked;
    std::vector<std::unique_ptr<entry>> entries;
    for (std::size_t i = 0; i < c.answers.size(); ++i) {
        entries.push_back(std::make_unique<entry>(int(i), c.answers[i], asked));
        entries.back()->set_cached(true);
    }
    EXPECT_EQ(cached_base::purge(), c.result);
    EXPECT_EQ(asked, c.asked);

    // A purge leaves every entry in place: the next one asks in the same order.
    asked.clear();
    cached_base::purge();
    EXPECT_EQ(asked, c.asked);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CachedBasePurge,
    ::testing::Values(
        purge_case{"Empty", {}, {}, false},
        purge_case{"FiveDropping", {true, true, true, true, true}, {0, 1, 2}, true},
        purge_case{"TwoOldestRefuse", {false, false, true, true, true}, {0, 1, 2, 3, 4}, true},
        purge_case{"OneRefusing", {false}, {0}, false},
        purge_case{"FourDropping", {true, true, true, true}, {0, 1}, true},
        purge_case{"TooFewDropping", {false, true, false}, {0, 1, 2}, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CachedBase, MarkingAgainMakesTheEntryNewest) {
    std::vector<int> asked;
    entry a(0, true, asked), b(1, true, asked), c(2, true, asked), d(3, true, asked);
    a.set_cached(true);
    b.set_cached(true);
    c.set_cached(true);
    d.set_cached(true);
    a.set_cached(true);
    cached_base::purge();
    EXPECT_EQ(asked, (std::vector<int>{1, 2}));
}

TEST(CachedBase, UnmarkedAndDestroyedEntriesLeaveTheRegistry) {
    std::vector<int> asked;
    entry kept(0, true, asked);
    kept.set_cached(true);
    {
        entry gone(1, true, asked);
        gone.set_cached(true);
        entry never(2, true, asked);
        entry unmarked(3, true, asked);
        unmarked.set_cached(true);
        unmarked.set_cached(false);
        unmarked.set_cached(false);
    }
    // One entry left: a purge asks it alone.
    EXPECT_TRUE(cached_base::purge());
    EXPECT_EQ(asked, std::vector<int>{0});
}

}  // namespace
}  // namespace tarvine
