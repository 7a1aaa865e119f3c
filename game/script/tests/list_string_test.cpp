#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/script/list_object.hpp"
#include "game/script/scripting_error.hpp"
#include "game/script/string_object.hpp"

namespace tarvine::corvel {
namespace {

TEST(ScriptList, LengthAndAppend) {
    auto* list = new list_object;
    const value v(list);
    EXPECT_EQ(v.call_method(qstring("length"), {}).integer, 0);
    EXPECT_EQ(v.call_method(qstring("append"), {}).integer, 0);
    EXPECT_TRUE(list->elements.empty());
    const value r = v.call_method(qstring("append"), std::vector<value>{1, "b", value(new list_object)});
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

TEST(ScriptList, LongChainIsReleasedWithoutDeepRecursion) {
    // Each list holds the one made before it: releasing the last one releases them all.
    value head(new list_object);
    for (int i = 0; i < 300000; ++i) head = value(new list_object({head}));
    head = value(0);
    SUCCEED();
}

TEST(ScriptList, TextOfDeepListsStopsAtItsDepth) {
    constexpr std::size_t depth = list_object::max_text_depth;
    value head(new list_object);
    for (std::size_t i = 0; i < depth + 100; ++i)
        head = value(new list_object({head}));
    EXPECT_EQ(head.to_string(), std::string(depth, '[') + "[...]" + std::string(depth, ']'));
    // A chain exactly as deep as the bound prints whole.
    value exact(new list_object);
    for (std::size_t i = 1; i < depth; ++i)
        exact = value(new list_object({exact}));
    EXPECT_EQ(exact.to_string(), std::string(depth, '[') + std::string(depth, ']'));
}

TEST(ScriptList, LongTextIsCut) {
    // Twenty doublings of a list that holds a 1000-byte string: a gigabyte of text uncut, which
    // must not even be made.
    value list(new list_object({value(std::string(1000, 'x'))}));
    for (int i = 0; i < 20; ++i)
        list = value(new list_object({list, list}));
    const std::string text = list.to_string();
    ASSERT_EQ(text.size(), list_object::max_text_size + 3);
    EXPECT_EQ(text.substr(0, 22), std::string(20, '[') + "[x");
    EXPECT_EQ(text.substr(text.size() - 3), "...");
    // A text just at the bound is whole.
    const value fits(new list_object({value(std::string(list_object::max_text_size - 2, 'y'))}));
    EXPECT_EQ(fits.to_string().size(), list_object::max_text_size);
    EXPECT_EQ(fits.to_string().back(), ']');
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

}  // namespace
}  // namespace tarvine::corvel
