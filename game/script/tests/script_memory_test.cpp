// What scripts keep: a list that a script appends to on each run, kept between runs as a
// monster keeps one in a member, stops growing at the scripts' memory budget with a scripting
// error, and what it held is given back when it goes.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/script/list_object.hpp"
#include "game/script/script_memory.hpp"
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

}  // namespace
}  // namespace tarvine::corvel
