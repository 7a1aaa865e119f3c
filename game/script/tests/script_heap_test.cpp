// The script heap: each counts what is made while it is installed, from nothing, whatever the
// heaps before it hold; what it holds in cycles goes with it, and what outlives it goes on known
// to no heap. A value let go of on another thread than its heap's leaves both threads' heaps as
// they were.

#include "game/script/script_heap.hpp"

#include <functional>
#include <future>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "game/script/cycle_collector.hpp"
#include "game/script/list_object.hpp"
#include "game/script/script_budget.hpp"
#include "game/script/script_memory.hpp"
#include "game/script/scripting_error.hpp"
#include "game/script/string_object.hpp"
#include "tarvine/testing/bounded_child.hpp"
#include "tarvine/testing/log_capture.hpp"

namespace tarvine::corvel {
namespace {

list_object& heap_list_of(const value& v) {
    return static_cast<list_object&>(*v.object);
}

// A list that holds itself.
value heap_cycle() {
    value l(new list_object());
    heap_list_of(l).append({&l, 1});
    return l;
}

// A holder that counts how many of its kind are alive.
struct counted_holder : object {
    counted_holder() : object(holds_others) { ++alive; }
    ~counted_holder() override { --alive; }
    void visit_held(held_visitor& visit) const override { visit(held); }
    void drop_held() noexcept override { const value gone = std::exchange(held, value()); }
    value held;
    static inline int alive = 0;
};

TEST(ScriptHeap, AHeapCountsFromNothingWhatIsMadeWhileItIsInstalled) {
    // What an earlier test may leave in the heap installed: a cycle, a list, a budget.
    value left_over = heap_cycle();
    value outer_list(new list_object({value(1), value(2)}));
    const script_budget outer_budget(1000);
    const std::size_t outer_holders = cycle_collector::holder_count();
    const std::size_t outer_memory = script_memory::held();
    value outlives;
    {
        const script_heap heap;
        EXPECT_EQ(cycle_collector::holder_count(), 0u);
        EXPECT_EQ(script_memory::held(), 0u);
        EXPECT_FALSE(script_budget::installed()) << "a fresh heap runs under an earlier budget";
        EXPECT_EQ(cycle_collector::collect(), 0u) << "a fresh heap collected an earlier one's";

        // A value of the heap before goes back to its own count.
        outer_list = value();
        EXPECT_EQ(script_memory::held(), 0u);

        const value text(string_object::make("text"));
        {
            value in_cycle(new counted_holder());
            static_cast<counted_holder&>(*in_cycle.object).held = in_cycle;
        }
        outlives = value(new list_object({text}));
        EXPECT_EQ(cycle_collector::holder_count(), 2u);
        EXPECT_GT(script_memory::held(), 0u);
    }
    EXPECT_EQ(counted_holder::alive, 0) << "what the heap held in a cycle outlived it";
    EXPECT_TRUE(script_budget::installed());
    EXPECT_EQ(cycle_collector::holder_count(), outer_holders - 1);
    EXPECT_LT(script_memory::held(), outer_memory);
    // What outlived its heap goes on, and goes, as a plain object, counted nowhere.
    const std::size_t memory = script_memory::held();
    EXPECT_EQ(outlives.to_string(), "[text]");
    outlives = value();
    EXPECT_EQ(script_memory::held(), memory);
    EXPECT_EQ(cycle_collector::holder_count(), outer_holders - 1);
    left_over = value();
    EXPECT_EQ(cycle_collector::collect(), 1u);
}

// A test of the values' own workings raises the bound of the heap it runs in: a heap made while
// it is raised starts at the game's bound all the same, and the heap below keeps its own.
TEST(ScriptHeap, AHeapStartsAtTheDefaultMemoryBound) {
    const auto refusal = [] {
        const std::size_t past_the_bound = script_memory::budget + 1;
        try {
            script_memory::take(past_the_bound);
            script_memory::give_back(past_the_bound);
            return std::string();
        } catch (const scripting_error& e) {
            return std::string(e.what());
        }
    };
    const script_memory::larger_budget raised(script_memory::budget * 4);
    {
        const script_heap heap;
        EXPECT_EQ(refusal(),
                  "Script memory budget exceeded: the scripts hold 0 bytes and asked for 4096 KiB "
                  "more, past the 4 MiB they may keep.")
            << "a new heap took the raised bound of the heap below it";
    }
    EXPECT_EQ(refusal(), "") << "the heap below lost its raised bound";
}

// Made on a thread and handed to this one, which lets go of it: while the maker runs, its heap is
// its own, and the value is refused by name and left for the maker, whose heap stays whole, as
// this thread's does; once the maker ended, with its heap, the value goes as a plain object.
TEST(ScriptHeap, AValueLetGoOfOnAnotherThreadLeavesBothHeapsWhole) {
    for (const bool maker_runs : {true, false}) {
        SCOPED_TRACE(maker_runs ? "the maker runs" : "the maker ended");
        // In a child: a heap taken apart would end the program.
        TARVINE_IN_BOUNDED_CHILD(tarvine::testing::child_bounds{}, {
            const script_heap heap;
            const std::vector<value> own = {value(new list_object()), value(new list_object()),
                                            value(new list_object())};
            const std::size_t memory = script_memory::held();
            std::promise<object*> handed;
            std::promise<object*> handed_back;
            std::size_t maker_holders = 0;
            std::thread maker([&] {
                const std::vector<value> makers_own = {value(new list_object()),
                                                       value(new list_object())};
                object_ref made(new list_object({value(7)}));
                handed.set_value(made.detach());
                if (!maker_runs)
                    return;
                object* const back = handed_back.get_future().get();
                maker_holders = cycle_collector::holder_count();
                // Its count is 0 and it is still in the maker's heap: let go of here, at last.
                back->retain();
                back->release();
            });
            object* const made = handed.get_future().get();
            if (!maker_runs)
                maker.join();
            const log_capture log;
            intrusive_ptr_release(made);
            EXPECT_EQ(cycle_collector::holder_count(), 3u)
                << "letting go of another thread's value took one of this thread's holders";
            EXPECT_EQ(script_memory::held(), memory);
            if (maker_runs) {
                EXPECT_EQ(log.texts(), std::vector<std::string>{
                                           "A script value (tarvine::corvel::list_object) made on "
                                           "one thread was let go of on another, which does not "
                                           "own its script heap: it is left as it is"});
                handed_back.set_value(made);
                maker.join();
                EXPECT_EQ(maker_holders, 3u) << "the maker's heap lost a holder";
            } else {
                EXPECT_EQ(log.texts(), std::vector<std::string>{});
            }
            EXPECT_EQ(cycle_collector::collect(), 0u);
            EXPECT_EQ(cycle_collector::holder_count(), 3u);
        });
    }
}

// A copy of a value made and dropped on another thread than its heap's changes its count there,
// racing with the heap's own thread: the debug and sanitised builds say so, once for each change.
// Another heap of the value's own thread, or a value whose heap ended, counts it in peace.
TEST(ScriptHeap, ACountChangedOnAnotherThreadIsReported) {
#ifdef NDEBUG
    GTEST_SKIP() << "the count's thread is checked in the debug and sanitised builds";
#endif
    const std::string report =
        "A script value (tarvine::corvel::list_object) made on one thread was counted on another, "
        "which does not own its script heap: the two threads race on its count";
    const script_heap heap;
    const value list(new list_object());
    value from_ended_heap;
    std::thread([&] { from_ended_heap = value(new list_object()); }).join();
    const struct {
        const char* what;
        std::function<void()> copy_and_drop;
        std::vector<std::string> log;
    } cases[] = {
        {"another thread",
         [&] { std::thread([&] { const value copy = list; }).join(); },
         {report, report}},
        {"another heap of its thread",
         [&] {
             const script_heap inner;
             const value copy = list;
         },
         {}},
        {"another thread, its heap ended",
         [&] { std::thread([&] { const value copy = from_ended_heap; }).join(); },
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const log_capture log;
        c.copy_and_drop();
        EXPECT_EQ(log.texts(), c.log) << "the reports of the count's changes";
        EXPECT_EQ(list.object->reference_count(), 1);
    }
}

}  // namespace
}  // namespace tarvine::corvel
