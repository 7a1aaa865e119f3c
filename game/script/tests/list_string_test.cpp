#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "game/script/block_pool.hpp"
#include "game/script/list_object.hpp"
#include "game/script/script_heap.hpp"
#include "game/script/script_memory.hpp"
#include "game/script/scripting_error.hpp"
#include "game/script/serialization/deserializer.hpp"
#include "game/script/serialization/serializer.hpp"
#include "game/script/string_object.hpp"
#include "game/script/tests/run_support.hpp"
#include "game/script/tests/string_blocks.hpp"
#include "tarvine/testing/allocation_tracker.hpp"

namespace tarvine::corvel {
namespace {

TEST(ScriptList, LengthAndAppend) {
    auto* list = new list_object;
    const value v(list);
    EXPECT_EQ(v.call_method(qstring("length"), {}).integer, 0);
    EXPECT_EQ(v.call_method(qstring("append"), {}).integer, 0);
    EXPECT_TRUE(list->elements.empty());
    const value r =
        v.call_method(qstring("append"), std::vector<value>{1, "b", value(new list_object)});
    EXPECT_FALSE(r.is_object());
    EXPECT_EQ(r.integer, 0);
    EXPECT_EQ(v.call_method(qstring("length"), std::vector<value>{"ignored"}).integer, 3);
    EXPECT_EQ(v.to_string(), "[1, b, []]");
    EXPECT_EQ(value(new list_object).to_string(), "[]");
}

TEST(ScriptList, ElementsAreSharedNotCopied) {
    const value s("x");
    auto* list = new list_object;
    const value v(list);
    v.call_method(qstring("append"), std::vector<value>{s, s});
    EXPECT_EQ(list->elements[0].object, s.object);
    EXPECT_EQ(list->elements[1].object, s.object);
    EXPECT_EQ(s.object->reference_count(), 3);
    EXPECT_EQ(op_index(v, 1).object, s.object);
}

TEST(ScriptList, ListContainingItselfPrintsAndEndsThere) {
    auto* outer = new list_object;
    const value v(outer);
    auto* inner = new list_object;
    v.call_method(qstring("append"), std::vector<value>{1, value(inner)});
    inner->elements.push_back(v);
    inner->elements.push_back(value(inner));
    EXPECT_EQ(v.to_string(), "[1, [[...], [...]]]");
    EXPECT_EQ(value(inner).to_string(), "[[1, [...]], [...]]");
    // Comparing a string with the list's text goes through the same text.
    EXPECT_TRUE(value("[1, [[...], [...]]]") == v);
    // Counting never frees a cycle; the test breaks it so the leak checker stays quiet.
    inner->elements.clear();
}

// A list that counts the live lists of its kind.
struct counted_list : list_object {
    static inline int alive = 0;
    explicit counted_list(std::vector<value> elements) : list_object(std::move(elements)) {
        ++alive;
    }
    ~counted_list() override { --alive; }
};

// Each list holds the one made before it: releasing the last one releases them all.
value counted_chain(int length) {
    value head(new counted_list({}));
    for (int i = 1; i < length; ++i)
        head = value(new counted_list({head}));
    return head;
}

TEST(ScriptList, LongChainIsReleasedWithoutDeepRecursion) {
    // Far more than a game's scripts may keep: what is tested is the lists' own workings.
    const script_memory::larger_budget room(std::size_t{256} << 20);
    value head = counted_chain(300000);
    EXPECT_EQ(counted_list::alive, 300000);
    head = value(0);
    EXPECT_EQ(counted_list::alive, 0);
}

// Releasing runs where nothing may fail (destructors, noexcept code): it allocates nothing.
TEST(ScriptList, ReleasingAChainAllocatesNothing) {
    // A fresh thread, whose own bookkeeping starts empty; the lists are its own, as script
    // values belong to the thread that makes them.
    std::thread([] {
        value head = counted_chain(3);
        tarvine::testing::allocations::failing = true;
        head = value(0);
        tarvine::testing::allocations::failing = false;
    }).join();
    EXPECT_EQ(counted_list::alive, 0);
}

// A list and the block of its elements, while they are a few, are blocks of its heap's, made side
// by side with the lists and blocks made before them: a walk of lists made in turn reads on in
// memory, whatever the general allocator holds scattered. A list dropped leaves its block for
// the next one. On a fresh thread, whose own heap the first list makes.
TEST(ScriptList, ListsOfAFewValuesLieSideBySideInTheOrderMade) {
    const auto address = [](const void* p) { return reinterpret_cast<std::uintptr_t>(p); };
    std::vector<std::uintptr_t> lists;
    std::vector<std::uintptr_t> elements;
    std::size_t elements_block = 0;
    std::uintptr_t dropped = 0;
    std::uintptr_t made_after = 0;
    std::thread([&] {
        std::vector<value> made;
        for (std::int32_t i = 0; i < 100; ++i) {
            auto* list = new list_object;
            made.emplace_back(list);
            list->elements.push_back(value(i));
            list->elements.push_back(made.front());
            lists.push_back(address(list));
            elements.push_back(address(list->elements.data()));
            elements_block = list->elements.capacity() * sizeof(value);
        }
        dropped = lists.back();
        made.pop_back();
        const value again(new list_object);
        made_after = address(again.object.get());
    }).join();
    for (std::size_t i = 1; i < lists.size(); ++i) {
        ASSERT_EQ(lists[i] - lists[i - 1], block_pool::rounded(sizeof(list_object)))
            << "list " << i << " was not made beside the one made before it";
        ASSERT_EQ(elements[i] - elements[i - 1], block_pool::rounded(elements_block))
            << "the elements of list " << i << " were not beside those of the one before it";
    }
    EXPECT_EQ(made_after, dropped) << "a list made after one was dropped did not take its block";
}

// Lists read from a saved game can nest as deep as the stream is long and share elements; their
// text, also inside error messages, stays bounded in depth and length.
TEST(ScriptList, TextIsBoundedInDepthAndLength) {
    // Far more than a game's scripts may keep: what is tested is the lists' own workings.
    const script_memory::larger_budget room(std::size_t{256} << 20);
    const value chain = counted_chain(200000);
    const std::string deep = std::string(list_object::max_text_depth, '[') + "[...]" +
                             std::string(list_object::max_text_depth, ']');
    EXPECT_EQ(chain.to_string(), deep);

    // Each list holds the one before twice: the full text would have 2^60 brackets.
    value shared(new list_object);
    for (int i = 0; i < 60; ++i)
        shared = value(new list_object({shared, shared}));
    const std::string text = shared.to_string();
    ASSERT_EQ(text.size(), list_object::max_text_length + 3);
    EXPECT_EQ(text.substr(0, 8), "[[[[[[[[");
    EXPECT_EQ(text.substr(text.size() - 3), "...");

    try {
        (void)shared.call_method(qstring("foo"), {});
        FAIL() << "no error";
    } catch (const scripting_error& e) {
        const std::string message = e.what();
        EXPECT_LT(message.size(), 3 * list_object::max_text_length);
        EXPECT_EQ(message.find(text + ".foo: Cannot call method: foo on " + text), 0u);
    }
    EXPECT_EQ(value(chain).call_method(qstring("length"), {}).integer, 1);
}

// Scripts nest lists as deep as their budget lets them, by displays and by appends, and every
// operation on a value walks no deeper than it must: equality and order of lists are by identity,
// a text stops at max_text_depth, a loop and an index go one level down, and the lists are
// released one after another (LongChainIsReleasedWithoutDeepRecursion). Each of these takes a
// chain 100,000 lists deep on the thread's own stack, under the sanitizers too.
TEST(ScriptList, ScriptsNestListsAsDeepAsTheyLikeAndEveryOperationTakesThem) {
    // Far more than a game's scripts may keep: what is tested is the lists' own workings.
    const script_memory::larger_budget room(std::size_t{256} << 20);
    constexpr std::int32_t depth = 100'000;
    const struct {
        const char* what;
        const char* wrap;
        const char* outer_length;
        // The text of one level, before and after the level below it.
        std::string before, after;
    } builds[] = {
        {"displays", "l = [l]", "1", "[", "]"},
        {"displays among other values", "l = [1, \"x\", l, 0]", "4", "[1, x, ", ", 0]"},
        {"appends", "n = []\n    n.append(l)\n    l = n", "1", "[", "]"},
        {"several appended at once", "n = []\n    n.append(0, l, 1)\n    l = n", "3", "[0, ",
         ", 1]"},
    };
    const struct {
        const char* what;
        std::string expression;
        std::string expected;
    } uses[] = {
        {"equal to itself", "l == l", "1"},
        {"equal to another as deep", "l == m", "0"},
        {"unequal to a number", "l != 0", "1"},
        {"ordered", "(l < m) + (l <= l) * 2 + (l >= m) * 4", "2"},
        {"its text", "note(l)\nreturn 5", "5"},
        {"compared with a text", "(\"[\" == l) + (l == \"[\")", "0"},
        {"its length", "l.length()", ""},
        {"indexed", "l[0] == l", "0"},
        {"looped over", "k = 0\nfor e in l:\n    k = k + 1\nreturn k", ""},
    };
    // Another chain as deep, made once.
    value other(new list_object);
    for (std::int32_t i = 0; i < depth; ++i)
        other = value(new list_object({other}));
    const value steps(new list_object(std::vector<value>(depth, value(0))));
    const symbol_table table = testing::test_table(false);
    for (const auto& b : builds) {
        std::string text;
        for (int i = 0; i < list_object::max_text_depth; ++i)
            text += b.before;
        text += "[...]";
        for (int i = 0; i < list_object::max_text_depth; ++i)
            text += b.after;
        std::vector<std::string> notes;
        testing::test_context context(notes);
        const value built_from[] = {steps};
        const script_function build = testing::function_of(
            std::string("l = []\nfor s in steps:\n    ") + b.wrap + "\nreturn l\n", table,
            {qstring("steps")});
        value chain;
        ASSERT_EQ(testing::outcome_of([&] {
                      chain = build.run(context, built_from);
                      return value(0);
                  }),
                  "0")
            << b.what << ": the chain was refused as it was built";
        for (const auto& u : uses) {
            SCOPED_TRACE(std::string(b.what) + ", " + u.what);
            const std::string use = u.expression.find("return") == std::string::npos
                                        ? "return " + u.expression + "\n"
                                        : u.expression + "\n";
            const script_function f =
                testing::function_of(use, table, {qstring("l"), qstring("m")});
            notes.clear();
            const value arguments[] = {chain, other};
            // A length and a loop count the outermost list's elements, which the build chose.
            EXPECT_EQ(testing::outcome_of([&] { return f.run(context, arguments); }),
                      u.expected.empty() ? b.outer_length : u.expected);
            if (!notes.empty()) {
                EXPECT_EQ(notes, std::vector<std::string>{text});
            }
        }
    }
}

TEST(ScriptString, AdditionAndEquality) {
    const value ab("ab");
    const value sum = op_add(ab, value("cd"));
    ASSERT_NE(dynamic_cast<string_object*>(sum.object.get()), nullptr);
    EXPECT_EQ(sum.to_string(), "abcd");
    EXPECT_NE(sum.object, ab.object);
    EXPECT_EQ(ab.to_string(), "ab");
    EXPECT_TRUE(value("12") == value(12));
    EXPECT_FALSE(value("12") == value(13));
    EXPECT_FALSE(value("12") == value("123"));
    EXPECT_TRUE(value(std::string("a\0b", 3)) == value(std::string("a\0b", 3)));
    for (const value& other : {value(1), value(new list_object)}) {
        try {
            (void)op_add(ab, other);
            FAIL() << "added " << other.to_string();
        } catch (const scripting_error& e) {
            EXPECT_STREQ(e.what(), "Addition between string and other not defined");
        }
    }
}

// Bytes of every kind, NUL included, that differ from one length to the next.
std::string string_bytes(std::size_t length, char first) {
    std::string text;
    for (std::size_t i = 0; i < length; ++i)
        text.push_back(i % 7 == 3 ? '\0' : static_cast<char>(first + static_cast<char>(i % 23)));
    return text;
}

// Lengths on both sides of the sizes where a text's room could change (none, a byte, a word,
// the inline room of a standard string, and long texts) and where the copy of a short part
// changes its moves.
TEST(ScriptString, JoinsOfEveryLengthAreOneBlockAndRoundTrip) {
    const std::size_t lengths[] = {0, 1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 31, 32, 33, 255, 4096};
    for (const std::size_t head_length : lengths) {
        for (const std::size_t tail_length : lengths) {
            const std::string head = string_bytes(head_length, 'a');
            const std::string tail = string_bytes(tail_length, 'A');
            const std::string both = head + tail;
            const std::string name =
                std::to_string(head_length) + " + " + std::to_string(tail_length) + " bytes";
            const value h(head), t(tail);
            value joined;
            // The object and its bytes share one block: nothing else stays allocated.
            EXPECT_TRUE(testing::made_in_one_block(
                both.size(), [&] { return op_add(h, t); }, joined))
                << name;
            const string_object* s = string_object::of(joined);
            ASSERT_NE(s, nullptr) << name;
            EXPECT_EQ(s->text(), both) << name;
            EXPECT_EQ(joined.to_string(), both) << name;
            EXPECT_EQ(joined.object->reference_count(), 1) << name;
            EXPECT_TRUE(joined == value(both)) << name;
            EXPECT_EQ(joined == value(both + "x"), false) << name;
            // The operands are untouched.
            EXPECT_EQ(h.to_string(), head) << name;
            EXPECT_EQ(t.to_string(), tail) << name;

            serializer out("test");
            out.write_value(joined).write_value(joined);
            value first, second;
            deserializer in(out.bytes(), "test");
            in.read_value(first).read_value(second);
            EXPECT_EQ(in.bytes_left(), 0u) << name;
            ASSERT_NE(string_object::of(first), nullptr) << name;
            EXPECT_EQ(string_object::of(first)->text(), both) << name;
            EXPECT_EQ(second.object, first.object) << name;
        }
    }
}

// The size of the one block a string asks the allocator for, every request refused so that
// nothing is made (0 when it asks for none): a string made with too small a block would write
// its bytes past the block's end. For a size past the pool's, which the allocator serves.
std::size_t string_block_request(const std::function<void()>& make) {
    namespace allocations = tarvine::testing::allocations;
    bool refused = false;
    std::size_t request = 0;
    {
        const allocations::tracked_scope refusing(0);
        try {
            make();
        } catch (const std::bad_alloc&) {
            refused = true;
        }
        request = allocations::largest_request;
    }
    EXPECT_TRUE(refused) << "a string was made although its block was refused";
    return request;
}

// The object and its bytes in one block of their size, rounded to the pool's class; a length
// for which no block is large enough, alone or as the sum of a join, asks for none (the size
// would wrap around into a small block).
TEST(ScriptString, TheBlockHoldsTheObjectAndItsBytes) {
    for (const std::size_t length : {0, 1, 8, 33, 4096}) {
        const std::string text = string_bytes(length, 'a');
        struct string_made {
            std::size_t bytes;
            std::function<value()> make;
        };
        const string_made strings[] = {
            {length, [&] { return value(string_object::make(text)); }},
            {2 * length, [&] { return value(string_object::joined(text, text)); }},
        };
        for (const string_made& s : strings) {
            const std::size_t whole = sizeof(string_object) + s.bytes;
            if (whole <= block_pool::largest) {
                // A block of the pool's, of the class of its size.
                value made;
                EXPECT_TRUE(testing::made_in_one_block(s.bytes, s.make, made));
            } else {
                EXPECT_EQ(string_block_request([&] { s.make(); }), whole)
                    << "a string of " << s.bytes << " bytes asks for a block without room for them";
            }
        }
    }
    const char byte = 'x';
    const std::size_t most = std::numeric_limits<std::size_t>::max();
    const std::string_view too_long(&byte, most - 8), half(&byte, most / 2 + 1);
    EXPECT_EQ(string_block_request([&] { string_object::make(too_long); }), 0u)
        << "a string too long for any block asked for a block, its size wrapped around";
    EXPECT_EQ(string_block_request([&] { string_object::joined(half, half); }), 0u)
        << "a join too long for any block asked for a block, its size wrapped around";
}

}  // namespace
}  // namespace tarvine::corvel
