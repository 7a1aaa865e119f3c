// Running compiled functions: arguments into locals, the result, nesting through built-ins.

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "game/script/compile_context.hpp"
#include "game/script/list_object.hpp"
#include "game/script/script_budget.hpp"
#include "game/script/script_memory.hpp"
#include "game/script/tests/run_support.hpp"
#include "game/script/value_stack.hpp"
#include "tarvine/testing/allocation_tracker.hpp"
#include "tarvine/testing/bounded_child.hpp"
#include "tarvine/testing/log_capture.hpp"

namespace tarvine::corvel {
namespace {

using testing::describe;
using testing::function_of;
using testing::outcome_of;
using testing::test_context;

std::vector<qstring> names(std::initializer_list<const char*> texts) {
    std::vector<qstring> out;
    for (const char* t : texts)
        out.emplace_back(t);
    return out;
}

TEST(ScriptRun, ArgumentsBecomeTheFirstLocals) {
    const struct {
        std::vector<qstring> parameters;
        const char* source;
        std::vector<value> arguments;
        const char* expected;
        std::vector<std::string> log;
    } cases[] = {
        {names({"x", "y"}), "return [x, y]", {1, 2}, "[1, 2]", {}},
        // A missing argument reads 0, after the error line.
        {names({"x", "y"}),
         "return [x, y]",
         {1},
         "[1, 0]",
         {"Incorrect number of arguments to script."}},
        // A surplus argument starts the next local in slot order, or is dropped.
        {{},
         "return z",
         {5},
         "5",
         {"Unassigned local var: 'z'", "Incorrect number of arguments to script."}},
        {{}, "return 1", {5, 6}, "1", {"Incorrect number of arguments to script."}},
        {names({"x"}),
         "y = y + x\nreturn y",
         {1, 2, 3},
         "3",
         {"Incorrect number of arguments to script."}},
        // A name never assigned compiles, is logged and reads 0.
        {{}, "return never + 1", {}, "1", {"Unassigned local var: 'never'"}},
        {{}, "x = 3", {}, "0", {}},
        {{}, "", {}, "0", {}},
    };
    const symbol_table table(false);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        log_capture log;
        const script_function f = function_of(c.source, table, c.parameters);
        std::vector<std::string> notes;
        test_context context(notes);
        const std::size_t stacked = value_stack::size();
        EXPECT_EQ(outcome_of([&] { return f.run(context, c.arguments); }), c.expected);
        EXPECT_EQ(log.texts(), c.log);
        EXPECT_EQ(value_stack::size(), stacked) << "the run left its locals on the value stack";
    }
}

// The locals of the running function may be the arguments of a run in the same context: the
// run's locals are its own, and the caller's stay as they were.
TEST(ScriptRun, TheContextsOwnLocalsMayBeTheArguments) {
    const symbol_table table(false);
    const script_function f = function_of("z = x + y\nreturn [x, y, z]", table, names({"x", "y"}));
    std::vector<std::string> notes;
    test_context context(notes);
    context.set_locals({value(3), value(4)});
    EXPECT_EQ(describe(f.run(context, {context.locals, 2})), "[3, 4, 7]");
    // Three of them, the last the start of "z", which the run sets.
    context.set_locals({value(3), value(4), value(9)});
    log_capture log;
    EXPECT_EQ(describe(f.run(context, {context.locals, 3})), "[3, 4, 7]");
    EXPECT_EQ(log.texts(), std::vector<std::string>{"Incorrect number of arguments to script."});
    EXPECT_EQ(describe(context.locals[2]), "9");
}

// The locals a run has not assigned read 0, whatever ran before it where its frame lies on the
// value stack: runs that ended holding objects in their locals (by a return, early, late or
// inside a loop whose earlier passes assigned locals that come after the return in the text, or
// by an error), a call whose argument raised after making its value in place, a list spread into
// a call. Each is run as a script runs a function of its own (through a built-in, its arguments
// where the call pushed them) and as the game runs one (its frame its own), and then so is a
// function that reads all the locals they assign, 70 of them, more than 64. A value left above
// the top stops the debug and sanitised builds where the stack extends over it, so the runs go in
// a child.
TEST(ScriptRun, LocalsNotAssignedReadZeroWhateverRanBefore) {
    const symbol_table table = testing::test_table(false);
    constexpr int locals = 70;
    std::string assign_all;
    std::string assign_all_in_loop;
    std::string read_all = "return [";
    for (int i = 0; i < locals; ++i) {
        const std::string assign =
            "v" + std::to_string(i) + " = x + \"" + std::to_string(i) + "\"\n";
        assign_all += assign;
        assign_all_in_loop += "    " + assign;
        read_all += (i == 0 ? "v" : ", v") + std::to_string(i);
    }
    read_all += "]";
    const struct {
        std::string source;
        std::vector<qstring> parameters;
        std::string outcome;
    } before[] = {
        {assign_all + "return 0", names({"x"}), "0"},
        {assign_all + "return 1 / 0", names({"x"}), "error: Division by zero in 1 / 0 on line 71"},
        {"v0 = x\nif v0: return v0\n" + assign_all, names({"x"}), "\"s\""},
        // The second pass returns before the assignments below it in the text, which the first
        // pass made.
        {"for k in [1, 2]:\n    if k == 2: return 0\n" + assign_all_in_loop, names({"x"}), "0"},
        {"return note(x - 0)", names({"x"}), "error: Scripting error"},
        {assign_all + "return again(*[x, x, x])", names({"x"}), "error: Script nesting too deep."},
        // A parameter assigned, and one that no argument was given for (logged).
        {"x = x + \"p\"\n" + assign_all + "return 0", names({"x"}), "0"},
        {"w = x + \"w\"\nreturn 0", names({"x", "w"}), "0"},
    };
    const log_capture log;
    const script_function reads = function_of(read_all, table, names({"x"}));
    std::string zeros = "[0";
    for (int i = 1; i < locals; ++i)
        zeros += ", 0";
    zeros += "]";
    TARVINE_IN_BOUNDED_CHILD(tarvine::testing::child_bounds{}, {
        for (const auto& b : before) {
            SCOPED_TRACE(b.source);
            const script_function f = function_of(b.source, table, b.parameters);
            std::vector<std::string> notes;
            const value s("s");
            // Through a built-in, as a script runs it, and on its own, as the game runs it.
            const script_function through = function_of("return again(x)", table, names({"x"}));
            for (const bool built_in : {true, false}) {
                const auto run = [&](const script_function& g) {
                    test_context context(notes, &g);
                    return outcome_of([&] {
                        return built_in ? through.run(context, {&s, 1}) : g.run(context, {&s, 1});
                    });
                };
                EXPECT_EQ(run(f), b.outcome) << (built_in ? "through a built-in" : "on its own");
                EXPECT_EQ(run(reads), zeros)
                    << "a local read a value that a run before it left on the value stack ("
                    << (built_in ? "through a built-in" : "on its own") << ")";
            }
        }
    });
}

// Runs after a return, after an error and inside a run of the same context start afresh.
TEST(ScriptRun, ReturnsAndErrorsLeaveTheContextReady) {
    const symbol_table table = testing::test_table(false);
    const script_function f =
        function_of("if x == 0: return 1 / x\nif x == 1: return [x, again(x - 1)]\nreturn x", table,
                    names({"x"}));
    std::vector<std::string> notes;
    test_context context(notes, &f);
    EXPECT_EQ(outcome_of([&] { return f.run(context, std::vector<value>{5}); }), "5");
    EXPECT_EQ(outcome_of([&] { return f.run(context, std::vector<value>{0}); }),
              "error: Division by zero in 1 / 0 on line 1");
    EXPECT_EQ(outcome_of([&] { return f.run(context, std::vector<value>{2}); }), "2");
    EXPECT_EQ(outcome_of([&] { return f.run(context, std::vector<value>{1}); }),
              "error: Division by zero in 1 / 0 on line 1");

    // A built-in that runs a function in the very context that runs it.
    class same_context : public GenericExecutionContext {
    public:
        explicit same_context(const script_function& f)
            : GenericExecutionContext(nullptr, {}), f_(f) {}
        value call_builtin(std::uint32_t index, std::span<value> args) override {
            if (index == testing::again_index)
                return f_.run(*this, args);
            return GenericExecutionContext::call_builtin(index, args);
        }

    private:
        const script_function& f_;
    };
    const script_function g =
        function_of("a = x * 10\nif x > 0: b = again(x - 1)\nelse: b = 0\nreturn [x, a, b]", table,
                    names({"x"}));
    same_context context2(g);
    EXPECT_EQ(describe(g.run(context2, std::vector<value>{2})), "[2, 20, [1, 10, [0, 0, 0]]]");
}

// A call's values are given to the function it runs (test_context's "again" takes them): as its
// locals in place when they are all its locals, moved in beside the others when it has more.
// What the function does to them stays its own, errors included; an object they share stays
// shared.
TEST(ScriptRun, GivenArgumentsAreTheFunctionsOwn) {
    const symbol_table table = testing::test_table(false);
    const char* const base_case =
        "if n <= 0:\n"
        "    l.append(9)\n"
        "    n = [n]\n"
        "    l = \"s\"\n"
        "    if n[0] < 0: return 1 / 0\n"
        "    return [n, l]\n";
    const struct {
        std::string source;
        std::int32_t n;
        const char* expected;
    } cases[] = {
        {std::string(base_case) + "return [n, l, again(n - 1, l)]", 1, "[1, [9], [[0], s]]"},
        {std::string(base_case) + "k = n * 10\nr = again(n - 1, l)\nreturn [n, k, l, r]", 1,
         "[1, 10, [9], [[0], s]]"},
        {std::string(base_case) + "return [n, l, again(n - 2, l)]", 1,
         "error: Division by zero in 1 / 0 on line 5"},
        {std::string(base_case) + "k = n * 10\nr = again(n - 2, l)\nreturn [n, k, l, r]", 1,
         "error: Division by zero in 1 / 0 on line 5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        const script_function f = function_of(c.source, table, names({"n", "l"}));
        std::vector<std::string> notes;
        test_context context(notes, &f);
        const std::vector<value> arguments{value(c.n), value(new list_object)};
        EXPECT_EQ(outcome_of([&] { return f.run(context, arguments); }), c.expected);
        EXPECT_EQ(describe(arguments[0]), "1");
    }
}

// A run, a loop step and each byte that "+" joins cost one; the first that cannot be paid fails.
TEST(ScriptRun, TheBudgetPaysForRunsStepsAndJoinedBytes) {
    const symbol_table table(false);
    const script_function f =
        function_of("s = \"ab\"\nfor x in [1, 2]: s = s + \"c\"\nreturn s", table);
    std::vector<std::string> notes;
    {
        const script_budget budget(1 + 2 + 3 + 4);
        test_context context(notes);
        EXPECT_EQ(outcome_of([&] { return f.run(context, {}); }), "\"abcc\"");
        EXPECT_EQ(budget.left(), 0u);
    }
    const script_budget budget(1 + 2 + 3 + 3);
    test_context context(notes);
    EXPECT_EQ(outcome_of([&] { return f.run(context, {}); }), "error: Script budget exceeded.");
}

// Game data is nobody's vetted code: a run that nobody gave a budget takes one of its own, shared
// with the runs nested in it, and the next run starts afresh.
TEST(ScriptRun, ARunWithoutABudgetStopsAtItsOwn) {
    const symbol_table table(false);
    std::string ten = "l = [0, 0, 0, 0, 0, 0, 0, 0, 0, 0]\n";
    std::string nested_loops = ten;
    std::string doubling = ten + "s = \"ab\"\n";
    for (int depth = 0; depth < 9; ++depth)
        nested_loops += std::string(4 * depth, ' ') + "for x" + std::to_string(depth) + " in l:\n";
    nested_loops += std::string(36, ' ') + "y = 1\n";
    doubling += "for a in l:\n    for b in l:\n        s = s + s\nreturn s";
    // Without a bound these run for hours or fill the memory: a child under a deadline and a
    // memory cap.
    TARVINE_IN_BOUNDED_CHILD(tarvine::testing::child_bounds{}, {
        std::vector<std::string> notes;
        for (const std::string& source : {nested_loops, doubling}) {
            SCOPED_TRACE(source);
            const script_function runaway = function_of(source, table);
            test_context context(notes);
            ASSERT_FALSE(script_budget::installed());
            EXPECT_EQ(outcome_of([&] { return runaway.run(context, {}); }),
                      "error: Script budget exceeded.")
                << "a runaway script without a budget ran to its end";
            EXPECT_FALSE(script_budget::installed());
        }
        const script_function small = function_of("return 1 + 2", table);
        test_context context(notes);
        EXPECT_EQ(outcome_of([&] { return small.run(context, {}); }), "3");
    });
}

// A stretch of runs shares one budget: each run is cut to what the share has left, and once it
// is spent the runs after are skipped, answering 0, and counted.
TEST(ScriptRun, RunsUnderAShareStopWhenItIsSpent) {
    const symbol_table table(false);
    // A run and ten loop steps: 11.
    const script_function f =
        function_of("for x in [0, 0, 0, 0, 0, 0, 0, 0, 0, 0]: y = x\nreturn 7", table);
    std::vector<std::string> notes;
    const script_share share(11 + 11 + 5);
    std::vector<std::string> outcomes;
    for (int i = 0; i < 5; ++i) {
        test_context context(notes);
        outcomes.push_back(outcome_of([&] { return f.run(context, {}); }));
    }
    EXPECT_EQ(outcomes,
              (std::vector<std::string>{"7", "7", "error: Script budget exceeded.", "0", "0"}))
        << "the runs of a share were not bounded by it together";
    EXPECT_EQ(share.left(), 0u);
    EXPECT_EQ(share.skipped(), 2u);
    EXPECT_FALSE(script_budget::installed());
}

const char* const countdown = "note(n)\nif n > 0: return again(n - 1) + 1\nreturn 0";

TEST(ScriptRun, RunsNestThirtyTwoDeep) {
    const symbol_table table = testing::test_table(false);
    const script_function f = function_of(countdown, table, names({"n"}));
    std::vector<std::string> notes;
    test_context context(notes, &f);
    EXPECT_EQ(outcome_of([&] { return f.run(context, std::vector<value>{31}); }), "31");
    EXPECT_EQ(notes.size(), 32u);
    notes.clear();
    const std::size_t stacked = value_stack::size();
    EXPECT_EQ(outcome_of([&] { return f.run(context, std::vector<value>{32}); }),
              "error: Script nesting too deep.");
    EXPECT_EQ(notes.size(), 32u);
    EXPECT_EQ(value_stack::size(), stacked) << "the refused runs left values on the stack";
    // The count goes down again on the way out, errors included.
    EXPECT_EQ(outcome_of([&] { return f.run(context, std::vector<value>{31}); }), "31");
    // Runs that the budget refused leave none behind either.
    for (int i = 0; i < 40; ++i) {
        const script_budget empty(0);
        test_context refused(notes, &f);
        ASSERT_EQ(outcome_of([&] { return f.run(refused, std::vector<value>{1}); }),
                  "error: Script budget exceeded.");
    }
    EXPECT_EQ(outcome_of([&] { return f.run(context, std::vector<value>{31}); }), "31")
        << "runs refused by the budget were counted as still under way";
}

// A run's locals are a frame of the thread's value stack, its arguments where the call put them,
// whatever the count of either: once the stack is there, no call allocates, through the call
// forms of each count and the spread of a list alike.
TEST(ScriptRun, CallsAllocateNothingWhateverTheirLocalsAndArguments) {
    const symbol_table table = testing::test_table(false);
    for (const int locals : {1, 8, 9, 27, 300}) {
        for (const int arguments : {0, 1, 5, 12}) {
            if (arguments >= locals)
                continue;
            // The parameters summed into a local, the other locals set.
            std::vector<qstring> parameters;
            std::string source = "t = 0\n";
            for (int i = 0; i < arguments; ++i) {
                parameters.emplace_back("p" + std::to_string(i));
                source += "t = t + p" + std::to_string(i) + "\n";
            }
            for (int i = arguments + 1; i < locals; ++i)
                source += "v" + std::to_string(i) + " = t\n";
            source += "return t";
            const script_function f = function_of(source, table, parameters);
            ASSERT_EQ(f.local_count, locals);
            std::string listed;
            for (int i = 0; i < arguments; ++i)
                listed += (i == 0 ? "" : ", ") + std::to_string(i + 1);
            const value spread(
                new list_object(std::vector<value>(static_cast<std::size_t>(arguments), value(1))));
            const std::pair<std::string, std::string> calls[] = {
                {"return again(" + listed + ")", std::to_string(arguments * (arguments + 1) / 2)},
                {"return again(*l)", std::to_string(arguments)}};
            for (const auto& [call, expected] : calls) {
                SCOPED_TRACE(std::to_string(locals) + " locals: " + call);
                const script_function caller = function_of(call, table, names({"l"}));
                std::vector<std::string> notes;
                test_context context(notes, &f);
                const auto run = [&] { return caller.run(context, {&spread, 1}); };
                // The first may reserve the stack.
                ASSERT_EQ(outcome_of(run), expected);
                value again;
                std::size_t largest = 0;
                {
                    const tarvine::testing::allocations::tracked_scope tracked;
                    again = run();
                    largest = tarvine::testing::allocations::largest_request;
                }
                EXPECT_EQ(describe(again), expected);
                EXPECT_EQ(largest, 0u) << "a call allocated its frame or its arguments";
            }
        }
    }
}

// A list spread into a call takes a slot of the value stack per element, and a run nested in
// the call may spread it again: the stack, not the memory, ends such a script, with its own
// error, however much the budgets allow, and gives back all it held.
TEST(ScriptRun, ASpreadPastTheValueStackIsRefused) {
    const script_memory::larger_budget room(std::size_t{64} << 20);
    const symbol_table table = testing::test_table(false);
    // Its first element is the list itself, which each run spreads again.
    const script_function f = function_of("return again(*l)", table, names({"l"}));
    const std::size_t length = value_stack::capacity / 4 + 1;
    auto* list = new list_object(std::vector<value>(length, value(0)));
    const value l(list);
    list->elements[0] = l;
    std::vector<std::string> notes;
    test_context context(notes, &f);
    const std::size_t stacked = value_stack::size();
    log_capture log;
    {
        const script_budget budget(std::uint64_t{1} << 40);
        EXPECT_EQ(outcome_of([&] {
                      return f.run(context, {&l, 1});
                  }),
                  "error: Script stack exhausted.");
    }
    EXPECT_EQ(value_stack::size(), stacked) << "the refused runs left values on the stack";
    list->elements[0] = value(0);
}

// "again(...)" runs `inner` with its arguments in a context of this kind, as test_context does;
// "edge(...)" gives where its values start on the value stack, and calls `at_edge` where given.
class stack_context : public GenericExecutionContext {
public:
    static inline const std::uint32_t edge_index = testing::again_index + 1;
    static symbol_table table() {
        symbol_table made = testing::test_table(false);
        made.add_function("edge", false, 0, 8);
        return made;
    }

    stack_context(const script_function& inner, const std::function<void()>& at_edge)
        : inner_(inner), at_edge_(at_edge) {}

    value call_builtin(std::uint32_t index, std::span<value> args) override {
        if (index == testing::again_index) {
            stack_context context(inner_, at_edge_);
            return inner_.run_taking(context, args);
        }
        if (index == edge_index) {
            if (at_edge_)
                at_edge_();
            return value(static_cast<std::int32_t>(value_stack::size() - args.size()));
        }
        return GenericExecutionContext::call_builtin(index, args);
    }

private:
    const script_function& inner_;
    const std::function<void()>& at_edge_;
};

// The run of "return again(*l)" with `list`: the list's elements spread onto the value stack, as
// the arguments of `inner`.
std::string spread_into(const script_function& inner, const value& list,
                        const std::function<void()>& at_edge = {}) {
    const symbol_table table = stack_context::table();
    const script_function spread = function_of("return again(*l)", table, names({"l"}));
    stack_context context(inner, at_edge);
    // The inner function is not given its count of arguments.
    const log_capture log;
    return outcome_of([&] { return spread.run(context, {&list, 1}); });
}

value list_of_zeros(std::size_t length) {
    return value(new list_object(std::vector<value>(length, value(0))));
}

// A call of a few arguments tests the value stack against a limit that many values short of its
// end: with a spread that fills the stack to a few values short of its end, such a call is
// refused where its values would pass the end, and runs where they fit. A write past the end
// faults on the page after the stack, so the calls run in a child, which notes each first.
TEST(ScriptRun, ACallOfFewArgumentsIsRefusedWhereItWouldPassTheValueStacksEnd) {
    const script_memory::larger_budget room(std::size_t{64} << 20);
    const symbol_table table = stack_context::table();
    const struct {
        std::size_t arguments;
        std::size_t short_of_end;
        bool runs;
    } cases[] = {
        {2, 1, false}, {2, 3, true}, {5, 3, false}, {8, 1, false}, {8, 7, false}, {8, 9, true},
    };
    TARVINE_IN_BOUNDED_CHILD_NOTING(tarvine::testing::child_bounds{}, notes, {
        for (const auto& c : cases) {
            std::string call = "return edge(1";
            for (std::size_t i = 2; i <= c.arguments; ++i)
                call += ", " + std::to_string(i);
            const script_function at_end = function_of(call + ")", table);
            // Where the call's values start, past the spread's.
            const std::size_t spread = 5;
            const std::size_t below =
                std::stoul(spread_into(at_end, list_of_zeros(spread))) - spread;
            const std::size_t start = value_stack::capacity - c.short_of_end;
            const std::string what = "a call of " + std::to_string(c.arguments) +
                                     " arguments with the value stack " +
                                     std::to_string(c.short_of_end) + " short of its end";
            SCOPED_TRACE(what);
            notes.note(what);
            EXPECT_EQ(spread_into(at_end, list_of_zeros(start - below)),
                      c.runs ? std::to_string(start) : "error: Script stack exhausted.");
        }
    });
}

// The block of the value stack is followed by pages without access, mapped with it, so that a
// write past its end stops the program where it happens: the thread's mappings, as the system
// lists them, show the page after the block's last value mapped and inaccessible, whatever else
// is mapped nearby.
TEST(ScriptRun, TheValueStacksBlockIsFollowedByAPageWithoutAccess) {
    value_stack::make_room(0);  // the thread's block, reserved at its first call
    const auto end = reinterpret_cast<std::uintptr_t>(value_stack::top() - value_stack::size()) +
                     value_stack::capacity * sizeof(value);
    const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    std::ifstream maps("/proc/self/maps");
    std::string line;
    std::string found;
    while (std::getline(maps, line)) {
        std::istringstream fields(line);
        std::uintptr_t first = 0;
        std::uintptr_t last = 0;
        char dash = 0;
        std::string access;
        fields >> std::hex >> first >> dash >> last >> access;
        if (first <= end && end < last) {
            found = access;
            EXPECT_GE(last - end, page) << "the mapping after the value stack ends within a page";
        }
    }
    EXPECT_EQ(found.substr(0, 3), "---")
        << "the page after the value stack's block is "
        << (found.empty() ? "not mapped" : "mapped as " + found)
        << ": a write past its end would not stop where it happens";
}

// A list spread into a call takes a slot of the value stack per element: once the run returns,
// the pages it touched past those that the stack keeps go back to the system.
TEST(ScriptRun, TheValueStackGivesBackThePagesOfADeepRunOnceItReturns) {
    const script_memory::larger_budget room(std::size_t{64} << 20);
    const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    // The bytes of the stack's pages in core past the first `kept` values.
    const auto resident_past_kept = [&] {
        value* const past_kept = value_stack::top() - value_stack::size() + value_stack::kept;
        const std::size_t bytes = (value_stack::capacity - value_stack::kept) * sizeof(value);
        std::vector<unsigned char> in_core(bytes / page);
        EXPECT_EQ(::mincore(past_kept, bytes, in_core.data()), 0);
        return static_cast<std::size_t>(std::count_if(in_core.begin(), in_core.end(),
                                                      [](unsigned char p) { return p & 1; })) *
               page;
    };
    const symbol_table table = stack_context::table();
    const script_function at_end = function_of("return edge()", table);
    const std::size_t spread = 900'000;
    std::size_t while_deep = 0;
    const std::string outcome =
        spread_into(at_end, list_of_zeros(spread), [&] { while_deep = resident_past_kept(); });
    ASSERT_EQ(outcome.find("error"), std::string::npos) << outcome;
    EXPECT_GE(while_deep, (spread - value_stack::kept) * sizeof(value));
    EXPECT_EQ(resident_past_kept(), 0u) << "the value stack kept the pages of a run that returned";
}

// The deepest tree the compiler builds, run at the deepest nesting of runs: what the stack of
// the game's thread must hold.
TEST(ScriptRun, DeepestTreeAtDeepestNesting) {
    const symbol_table table = testing::test_table(false);
    const auto source = [](int calls) {
        std::string text = "if n == 0: return 0\nreturn ";
        for (int i = 0; i < calls; ++i)
            text += "abs(";
        text += "again(n - 1) - 1";
        return text + std::string(static_cast<std::size_t>(calls), ')');
    };
    int calls = compile_context::max_nesting;
    script_function f;
    for (;; --calls) {
        try {
            f = function_of(source(calls), table, names({"n"}));
            break;
        } catch (const parse_error&) {
        }
    }
    EXPECT_GE(f.body->height(), compile_context::max_nesting - 1);
    std::vector<std::string> notes;
    test_context context(notes, &f);
    // r(0) = 0, r(n) = |r(n - 1) - 1|
    EXPECT_EQ(outcome_of([&] { return f.run(context, std::vector<value>{31}); }), "1");
}

}  // namespace
}  // namespace tarvine::corvel
