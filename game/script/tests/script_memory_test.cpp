// What scripts keep: a list that a script appends to on each run, kept between runs as a
// monster keeps one in a member, stops growing at the scripts' memory budget with a scripting
// error, and what it held is given back when it goes. A saved game read beside what the scripts
// already hold may leave them above the budget; from then on nothing more is granted until
// enough is freed.

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "game/script/list_object.hpp"
#include "game/script/script_memory.hpp"
#include "game/script/scripting_error.hpp"
#include "game/script/string_object.hpp"
#include "game/script/tests/run_support.hpp"
#include "tarvine/testing/bounded_child.hpp"

namespace tarvine::corvel {
namespace {

using testing::function_of;
using testing::outcome_of;
using testing::test_context;

TEST(ScriptMemory, AListKeptAndGrownEachRunStopsAtTheBudget) {
    const symbol_table table(false);
    // 100,000 small lists a run, about 11 MB: within a run's steps, but without a bound a few
    // dozen runs take gigabytes.
    std::string source = "l = [0, 0, 0, 0, 0, 0, 0, 0, 0, 0]\n";
    for (int depth = 0; depth < 5; ++depth)
        source += std::string(4 * depth, ' ') + "for x" + std::to_string(depth) + " in l:\n";
    source += std::string(20, ' ') + "kept.append([x0, x1])\n";
    const script_function hoard = function_of(source, table, {qstring("kept")});
    // Past the memory cap, the kept list grew without bound.
    tarvine::testing::child_bounds bounds;
    bounds.memory_cap = std::size_t{512} << 20;
    TARVINE_IN_BOUNDED_CHILD_NOTING(bounds, notes, {
        const std::size_t before = script_memory::held();
        value kept(new list_object());
        std::vector<std::string> logged;
        std::string outcome;
        int runs = 0;
        for (; runs < 200 && outcome.find("error") == std::string::npos; ++runs) {
            test_context context(logged);
            const value arguments[] = {kept};
            outcome = outcome_of([&] { return hoard.run(context, arguments); });
            notes.note("run " + std::to_string(runs) + ": the scripts hold " +
                       std::to_string(script_memory::held() >> 20) + " MiB");
        }
        EXPECT_EQ(outcome.rfind("error: Script memory budget exceeded", 0), 0u)
            << "the kept list grew past the budget: " << outcome;
        EXPECT_LE(script_memory::held(), script_memory::budget);
        EXPECT_GT(script_memory::held(), script_memory::budget - (std::size_t{4} << 20))
            << "the budget was refused long before it was spent";
        EXPECT_GT(runs, 3);
        kept = value();
        EXPECT_EQ(script_memory::held(), before) << "the kept list's bytes were not given back";
    });
}

constexpr std::size_t mib = std::size_t{1} << 20;

// A string of that many bytes (at most 64 MiB), counted as the scripts' own.
value string_of(std::size_t bytes) {
    static const std::string text(64 * mib, 'x');
    return value(string_object::make(std::string_view(text).substr(0, bytes)));
}

// Whether the scripts are given a string of that many bytes now; it is dropped at once.
bool granted(std::size_t bytes) {
    try {
        string_of(bytes);
        return true;
    } catch (const scripting_error&) {
        return false;
    }
}

TEST(ScriptMemory, AfterALoadLeavesTheCountAboveTheBudgetNothingIsGrantedUntilItFallsBack) {
    struct case_ {
        const char* what;
        std::size_t request;
        int requests;
        bool free_the_loaded;
        bool expected;
    };
    // 8 MiB held, then a saved game with 60 MiB of script values read beside them: 68 MiB.
    const case_ cases[] = {
        {"requests of 64 MiB above the budget", 64 * mib, 64, false, false},
        {"small requests above the budget", 1024, 64, false, false},
        {"a request once the loaded values are freed", mib, 1, true, true},
    };
    tarvine::testing::child_bounds bounds;
    // Four of the large requests, had they been granted and kept, would pass it.
    bounds.memory_cap = std::size_t{512} << 20;
    TARVINE_IN_BOUNDED_CHILD(bounds, {
        for (const case_& c : cases) {
            SCOPED_TRACE(c.what);
            value held = string_of(8 * mib);
            std::vector<value> loaded;
            {
                const script_memory::apart read_apart;
                for (int i = 0; i < 15; ++i)
                    loaded.push_back(string_of(4 * mib));
            }
            ASSERT_GT(script_memory::held(), script_memory::budget);
            if (c.free_the_loaded)
                loaded.clear();
            int given = 0;
            for (int i = 0; i < c.requests; ++i)
                given += granted(c.request) ? 1 : 0;
            EXPECT_EQ(given, c.expected ? c.requests : 0)
                << "the budget granted requests past it: the scripts held "
                << script_memory::held() / mib << " MiB of a " << script_memory::budget / mib
                << " MiB budget";
        }
    });
}

TEST(ScriptMemory, ValuesFreedWhileALoadIsCountedApartLeaveTheBudgetWhole) {
    // Values made before a load and freed during it take the load's count below zero: a request
    // within the budget is still granted, and afterwards the count is what is left.
    tarvine::testing::child_bounds bounds;
    bounds.memory_cap = std::size_t{512} << 20;
    TARVINE_IN_BOUNDED_CHILD(bounds, {
        const std::size_t before = script_memory::held();
        value replaced = string_of(32 * mib);
        value loaded;
        {
            const script_memory::apart read_apart;
            replaced = value();
            EXPECT_TRUE(granted(48 * mib));
            loaded = string_of(16 * mib);
        }
        EXPECT_GE(script_memory::held(), before + 16 * mib);
        EXPECT_LT(script_memory::held(), before + 17 * mib);
    });
}

}  // namespace
}  // namespace tarvine::corvel
