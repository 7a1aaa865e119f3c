// What scripts keep: a list that a script appends to on each run, kept between runs as a
// monster keeps one in a member, stops growing at the scripts' memory budget with a scripting
// error, and what it held is given back when it goes. A list read back from a saved game takes
// what it took when written. A saved game read beside what the scripts already hold may leave
// them above the budget; from then on nothing more is granted until enough is freed. What a
// reader counts apart from the game between its parts and what the game counts are each given
// back to their own count, whichever collection frees them.

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "game/script/cycle_collector.hpp"
#include "game/script/list_object.hpp"
#include "game/script/script_budget.hpp"
#include "game/script/script_memory.hpp"
#include "game/script/scripting_error.hpp"
#include "game/script/serialization/deserializer.hpp"
#include "game/script/serialization/serializer.hpp"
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
    // 10,000 small lists a run, about 1 MB: within a run's steps, but without a bound a few
    // thousand runs take gigabytes.
    std::string source = "l = [0, 0, 0, 0, 0, 0, 0, 0, 0, 0]\n";
    for (int depth = 0; depth < 4; ++depth)
        source += std::string(4 * depth, ' ') + "for x" + std::to_string(depth) + " in l:\n";
    source += std::string(16, ' ') + "kept.append([x0, x1])\n";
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
        for (; runs < 2000 && outcome.find("error") == std::string::npos; ++runs) {
            test_context context(logged);
            const value arguments[] = {kept};
            outcome = outcome_of([&] { return hoard.run(context, arguments); });
            notes.note("run " + std::to_string(runs) + ": the scripts hold " +
                       std::to_string(script_memory::held() >> 20) + " MiB");
        }
        EXPECT_EQ(outcome.rfind("error: Script memory budget exceeded", 0), 0u)
            << "the kept list grew past the budget: " << outcome;
        EXPECT_LE(script_memory::held(), script_memory::budget);
        EXPECT_GT(script_memory::held(), script_memory::budget - (std::size_t{3} << 19))
            << "the budget was refused long before it was spent";
        EXPECT_GT(runs, 3);
        kept = value();
        EXPECT_EQ(script_memory::held(), before) << "the kept list's bytes were not given back";
    });
}

constexpr std::size_t mib = std::size_t{1} << 20;

// A string of that many bytes (at most the budget), counted as the scripts' own.
value string_of(std::size_t bytes) {
    static const std::string text(script_memory::budget, 'x');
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

// A list made at its size (a list display, a spread, a built-in's list) is read back at its size:
// grown by doubling as its values arrived, the list at the budget's edge took twice its room and
// the saved game that held it could not be read back within the budget.
TEST(ScriptMemory, AListReadBackTakesWhatItTookWhenWritten) {
    const std::size_t base = script_memory::held();
    const std::size_t at_the_edge =
        (script_memory::budget - base - sizeof(list_object) - 1024) / sizeof(value);
    const struct {
        const char* what;
        std::size_t values;
    } cases[] = {
        {"a few values", 3},
        {"one past a doubling", 4097},
        {"at the budget's edge", at_the_edge},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string written;
        std::size_t held_when_written = 0;
        {
            const value list(new list_object(std::vector<value>(c.values, value(7))));
            held_when_written = script_memory::held();
            serializer out(written, "test");
            out.write_value(list);
        }
        ASSERT_EQ(script_memory::held(), base);
        deserializer in(written, "test");
        value read;
        try {
            in.read_value(read);
        } catch (const scripting_error& e) {
            FAIL() << "a list the scripts kept within their budget was not read back: " << e.what();
        }
        const auto* list = dynamic_cast<const list_object*>(read.object.get());
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->elements.size(), c.values);
        EXPECT_EQ(script_memory::held(), held_when_written)
            << "read back, the list took " << list->elements.capacity() << " values' room for "
            << c.values << " values";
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
    // An eighth of the budget held, then a saved game with fifteen sixteenths of it read beside
    // them.
    constexpr std::size_t budget = script_memory::budget;
    const case_ cases[] = {
        {"requests of the whole budget above it", budget, 64, false, false},
        {"small requests above the budget", 1024, 64, false, false},
        {"a request once the loaded values are freed", budget / 16, 1, true, true},
    };
    tarvine::testing::child_bounds bounds;
    // Four of the large requests, had they been granted and kept, would pass it.
    bounds.memory_cap = std::size_t{512} << 20;
    TARVINE_IN_BOUNDED_CHILD(bounds, {
        for (const case_& c : cases) {
            SCOPED_TRACE(c.what);
            value held = string_of(budget / 8);
            std::vector<value> loaded;
            {
                const script_memory::apart read_apart;
                for (int i = 0; i < 15; ++i)
                    loaded.push_back(string_of(budget / 16));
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
        constexpr std::size_t budget = script_memory::budget;
        const std::size_t before = script_memory::held();
        value replaced = string_of(budget / 2);
        value loaded;
        {
            const script_memory::apart read_apart;
            replaced = value();
            EXPECT_TRUE(granted(budget * 3 / 4));
            loaded = string_of(budget / 4);
        }
        EXPECT_GE(script_memory::held(), before + budget / 4);
        EXPECT_LT(script_memory::held(), before + budget / 4 + budget / 16);
    });
}

// What nothing reaches is not met by the budget: a list that held itself and most of the budget,
// dropped, is given back before a request past the budget would be refused.
TEST(ScriptMemory, ARequestPastTheBudgetFindsTheCyclesNothingReachesGivenBack) {
    tarvine::testing::child_bounds bounds;
    bounds.memory_cap = std::size_t{512} << 20;
    TARVINE_IN_BOUNDED_CHILD(bounds, {
        const std::size_t before = script_memory::held();
        for (int round = 0; round < 8; ++round) {
            value l(new list_object({string_of(script_memory::budget * 3 / 4)}));
            static_cast<list_object&>(*l.object).append({&l, 1});
            l = value();
            EXPECT_TRUE(granted(script_memory::budget / 2))
                << "round " << round << ": refused for a list nothing reached";
        }
        cycle_collector::collect();
        EXPECT_EQ(script_memory::held(), before);
    });
}

// The same when nothing was made since the last collection: a cycle that a variable held until
// just now is given back before the request is refused, however little was made since.
TEST(ScriptMemory, ACycleLetGoOfAfterACollectionIsGivenBackBeforeARefusal) {
    tarvine::testing::child_bounds bounds;
    bounds.memory_cap = std::size_t{512} << 20;
    TARVINE_IN_BOUNDED_CHILD(bounds, {
        value kept(new list_object({string_of(script_memory::budget * 3 / 4)}));
        static_cast<list_object&>(*kept.object).append({&kept, 1});
        cycle_collector::collect();
        kept = value();
        EXPECT_TRUE(granted(script_memory::budget / 2))
            << "refused for a list that nothing reached since the last collection";
    });
}

// A crowd of refused scripts, each letting go of a reference before it asks, pays for the
// collections from its budget: the walks end with the steps, not with the tick's time.
TEST(ScriptMemory, TheCollectionsBeforeRefusalsArePaidFromTheRunsBudget) {
    tarvine::testing::child_bounds bounds;
    bounds.memory_cap = std::size_t{512} << 20;
    TARVINE_IN_BOUNDED_CHILD(bounds, {
        std::vector<value> holders(40'000);
        for (value& h : holders)
            h = value(new list_object());
        const value filler =
            string_of(script_memory::budget - script_memory::held() - sizeof(string_object) - 32);
        const std::uint64_t steps = 100'000;
        const script_budget budget(steps);
        int refusals = 0;
        bool out_of_steps = false;
        while (!out_of_steps && refusals < 1'000) {
            value copy = holders[0];
            copy = value();
            try {
                script_budget::spend(1);
                string_of(64);
            } catch (const script_budget_exceeded&) {
                out_of_steps = true;
            } catch (const scripting_error&) {
                ++refusals;
            }
        }
        EXPECT_TRUE(out_of_steps) << refusals << " refusals each walked 40,000 holders for free";
        EXPECT_LE(refusals, 11) << "a walk over 40,000 holders cost less than a step for four";
    });
}

// A refusal names what it counts: a small request in bytes, not as 0 KiB.
TEST(ScriptMemory, TheRefusalNamesSmallAmountsInBytes) {
    const std::size_t base = script_memory::held();
    const std::size_t left = 300;
    const value filler = string_of(script_memory::budget - base - sizeof(string_object) - left);
    ASSERT_EQ(script_memory::held(), script_memory::budget - left);
    std::string refusal;
    try {
        string_of(left);
    } catch (const scripting_error& e) {
        refusal = e.what();
    }
    EXPECT_EQ(refusal, "Script memory budget exceeded: the scripts hold 4095 KiB and asked for " +
                           std::to_string(sizeof(string_object) + left) +
                           " bytes more, past the 4 MiB they may keep.");
}

// A cycle read back and dropped (a save's check of what it wrote, a refused load) leaves the
// count where it was, however often: it is given back with the reader.
TEST(ScriptMemory, ACycleReadBackAndDroppedLeavesTheCountWhereItWas) {
    std::string written;
    {
        const value top(new list_object());
        value at = top;
        for (int i = 1; i < 10'000; ++i) {
            value next(new list_object());
            static_cast<list_object&>(*at.object).append({&next, 1});
            at = next;
        }
        static_cast<list_object&>(*at.object).append({&top, 1});
        serializer out(written, "test");
        out.write_value(top);
    }
    cycle_collector::collect();
    const std::size_t before = script_memory::held();
    for (int check = 0; check < 8; ++check) {
        {
            const script_memory::apart counted_apart;
            deserializer in(written, "test");
            value read;
            in.read_value(read);
        }
        EXPECT_EQ(script_memory::held(), before)
            << "read back " << check + 1 << " times, the count kept a copy";
    }
}

// A list that holds itself and a string of `bytes`, which nothing else reaches; what it takes.
std::size_t leave_self_holding_list(std::size_t bytes) {
    const std::size_t before = script_memory::held();
    value l(new list_object({string_of(bytes)}));
    static_cast<list_object&>(*l.object).append({&l, 1});
    return script_memory::held() - before;
}

// Cycles the game left and cycles a reader made under its count carried apart, both waiting: a
// collection under either count frees what was made under it, given back there, and leaves the
// other's, whichever comes first.
TEST(ScriptMemory, ACollectionFreesOnlyWhatTheCountStandingCountedAndGivesItBackThere) {
    for (const bool reader_first : {true, false}) {
        SCOPED_TRACE(reader_first ? "under the reader's count first" : "under the game's first");
        cycle_collector::collect();
        const std::size_t game = script_memory::held();
        std::ptrdiff_t reader = 0;
        const std::size_t game_cycle = leave_self_holding_list(40'000);
        {
            const script_memory::apart reading(reader);
            leave_self_holding_list(30'000);
        }
        const std::ptrdiff_t reader_cycle = reader;
        ASSERT_EQ(script_memory::held(), game + game_cycle);
        const auto collect_under_reader = [&] {
            const script_memory::apart reading(reader);
            cycle_collector::collect();
        };
        if (reader_first) {
            collect_under_reader();
            EXPECT_EQ(reader, 0) << "the reader's count after its collection";
            EXPECT_EQ(script_memory::held(), game + game_cycle)
                << "the game's count after the reader's collection";
            cycle_collector::collect();
        } else {
            cycle_collector::collect();
            EXPECT_EQ(script_memory::held(), game) << "the game's count after its collection";
            EXPECT_EQ(reader, reader_cycle) << "the reader's count after the game's collection";
            collect_under_reader();
        }
        EXPECT_EQ(script_memory::held(), game) << "the game's count at the end";
        EXPECT_EQ(reader, 0) << "the reader's count at the end";
    }
}

}  // namespace
}  // namespace tarvine::corvel
