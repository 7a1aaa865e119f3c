// Lists deepened while something holds them, held in several places, or holding one another in a
// cycle: a saved game writes each chain of lists from its outermost holder down, so the chain is
// bounded from there, and the operation that would pass the bound is refused and changes nothing.

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/script/list_object.hpp"
#include "game/script/nesting.hpp"
#include "game/script/scripting_error.hpp"
#include "game/script/tests/run_support.hpp"

namespace tarvine::corvel {
namespace {

// Appends a new list to `cur` once for each step, each time going down into the new one.
const std::string deepen =
    "cur = s\n"
    "for step in steps:\n"
    "    n = []\n"
    "    cur.append(n)\n"
    "    cur = n\n";

// Breaks the cycles a run left among the lists its locals hold, for the leak checker.
void break_cycles(const ExecutionContext& context) {
    for (const value& v : context.locals)
        if (auto* l = dynamic_cast<list_object*>(v.object.get()))
            l->elements.clear();
}

TEST(ScriptHeldNesting, ChainsAreBoundedFromTheirOutermostHolder) {
    constexpr std::int32_t bound = list_object::max_script_nesting;
    const std::string refused =
        "error: Lists nested more than " + std::to_string(bound) + " deep cannot be saved";
    const struct {
        const char* what;
        std::string source;
        std::int32_t steps;
        std::string expected;
    } cases[] = {
        // s and the lists below it: bound lists in all.
        {"deepened at its far end, to the bound", "s = []\n" + deepen, bound - 1, "\"built\""},
        {"deepened at its far end, past it", "s = []\n" + deepen, bound, refused},
        // Three lists above s in one of its holders leave it bound - 3.
        {"held in a shallow and a deep place, to the bound",
         "s = []\nshallow = [s]\ndeep = [[[s]]]\n" + deepen, bound - 4, "\"built\""},
        {"held in a shallow and a deep place, past it",
         "s = []\nshallow = [s]\ndeep = [[[s]]]\n" + deepen, bound - 3, refused},
        {"held deeper once deepened, to the bound", "s = []\n" + deepen + "deep = [[[s]]]\n",
         bound - 4, "\"built\""},
        {"held deeper once deepened, past it", "s = []\n" + deepen + "deep = [[[s]]]\n", bound - 3,
         refused},
        // a and b hold each other and a itself: a chain meets both once, and s below b, so
        // s has bound - 3 (a's room is the lesser of the two it had before they met).
        {"below a cycle, to the bound",
         "a = []\na.append(a)\nb = [a]\na.append(b, a)\ns = []\nb.append(s)\n" + deepen, bound - 4,
         "\"built\""},
        {"below a cycle, past it",
         "a = []\na.append(a)\nb = [a]\na.append(b, a)\ns = []\nb.append(s)\n" + deepen, bound - 3,
         refused},
    };
    const symbol_table table(false);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const script_function f =
            testing::function_of(c.source + "return \"built\"\n", table, {qstring("steps")});
        const value steps(new list_object(std::vector<value>(c.steps, value(0))));
        std::vector<std::string> notes;
        testing::test_context context(notes);
        const value arguments[] = {steps};
        EXPECT_EQ(testing::outcome_of([&] { return f.run(context, arguments); }), c.expected);
        break_cycles(context);
    }
}

// A refused operation leaves the rooms as they were: what fitted before still fits.
TEST(ScriptHeldNesting, ARefusedOperationChangesNothing) {
    constexpr std::int32_t bound = list_object::max_script_nesting;
    // A chain of bound - 1 lists built from the top: one more list fits below its end.
    auto* top = new list_object;
    const value chain(top);
    std::vector<list_object*> lists{top};
    for (std::int32_t i = 1; i < bound - 1; ++i) {
        auto* next = new list_object;
        lists.back()->append(std::vector<value>{value(next)});
        lists.push_back(next);
    }
    list_object& end = *lists.back();
    list_object& above_end = *lists[lists.size() - 2];

    const value two(new list_object({value(new list_object)}));
    EXPECT_THROW(end.append(std::vector<value>{1, two}), scripting_error);
    EXPECT_EQ(end.length(), 0) << "the refused append took its values";
    // Held one level deeper, the chain would end one list too deep.
    auto* outer = new list_object;
    const value held(outer);
    EXPECT_THROW(outer->append(std::vector<value>{value(new list_object({chain}))}),
                 scripting_error);
    EXPECT_EQ(outer->length(), 0);
    EXPECT_NO_THROW(above_end.append(std::vector<value>{value(new list_object)}))
        << "a refused append left its lower rooms behind";
    EXPECT_NO_THROW(end.append(std::vector<value>{value(new list_object)}));
}

// A chain read back from a saved game may nest deeper than scripts may build: settled, its far
// end takes an integer but no object, and no part of it can be held anywhere deeper.
TEST(ScriptHeldNesting, AChainReadBackDeeperThanScriptsBuildTakesNoObjectMore) {
    constexpr std::int32_t bound = list_object::max_script_nesting;
    std::vector<list_object*> lists{new list_object};
    const value top(lists.front());
    for (std::int32_t i = 1; i < bound + 50; ++i) {
        lists.push_back(new list_object);
        lists[lists.size() - 2]->elements.push_back(value(lists.back()));
    }
    nesting::settle(*lists.front());
    for (list_object* l : {lists.back(), lists[bound + 10], lists[bound - 1]}) {
        EXPECT_THROW(l->append(std::vector<value>{value("s")}), scripting_error);
        EXPECT_NO_THROW(l->append(std::vector<value>{1}));
    }
    const value middle(lists[bound / 2]);
    EXPECT_THROW(lists.back()->append(std::vector<value>{middle}), scripting_error);
    EXPECT_NO_THROW(lists[bound / 2 - 1]->append(std::vector<value>{middle}))
        << "a list may be held again where it is held already";
}

}  // namespace
}  // namespace tarvine::corvel
