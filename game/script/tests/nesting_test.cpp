// Compiling, evaluating, printing and freeing a tree recurse once per level, so the compiler
// refuses input nested deeper than compile_context::max_nesting instead of overflowing the stack.

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/script/compile_context.hpp"
#include "game/script/script_function.hpp"
#include "game/script/tests/script_test_support.hpp"

namespace tarvine::corvel {
namespace {

// Joins `count` copies of `part`. A count of 0 gives an empty string; a negative one would turn
// into a huge size in the reserve below, so callers keep it at 0 or more.
std::string repeat(const std::string& part, int count) {
    std::string out;
    out.reserve(part.size() * count);
    for (int i = 0; i < count; ++i)
        out += part;
    return out;
}

struct nesting_kind {
    const char* name;
    std::function<std::string(int)> source;  // a script nested `levels` deep
};

// Each source holds n of its construct, so n can be set against the limit directly. Some kinds
// wrap an operand and others chain onto one: for n = 2, brackets give ((x)) and products give x *
// x * x. The elif chain counts its opening `if` as the first level and adds n - 1 elifs, so n has
// to be at least 1.
const nesting_kind kinds[] = {
    {"brackets", [](int n) { return repeat("(", n) + "x" + repeat(")", n); }},
    {"list displays", [](int n) { return repeat("[", n) + repeat("]", n); }},
    {"calls", [](int n) { return repeat("abs(", n) + "x" + repeat(")", n); }},
    {"method arguments", [](int n) { return repeat("x.m(", n) + "x" + repeat(")", n); }},
    {"indices", [](int n) { return repeat("x[", n) + "0" + repeat("]", n); }},
    {"prefix minus", [](int n) { return repeat("- ", n) + "x"; }},
    {"prefix not", [](int n) { return repeat("not ", n) + "x"; }},
    {"products", [](int n) { return std::string("x").append(repeat(" * x", n)); }},
    {"conditionals", [](int n) { return repeat("x ? x : ", n) + "x"; }},
    {"assignments", [](int n) { return repeat("x = ", n) + "1"; }},
    {"attribute assignments", [](int n) { return repeat("x.a = ", n) + "1"; }},
    {"sums", [](int n) { return std::string("x").append(repeat(" + x", n)); }},
    {"comparisons", [](int n) { return std::string("x").append(repeat(" < x", n)); }},
    {"and", [](int n) { return std::string("x").append(repeat(" and x", n)); }},
    {"or", [](int n) { return std::string("x").append(repeat(" or x", n)); }},
    {"method chain", [](int n) { return std::string("x").append(repeat(".m", n)); }},
    {"index chain", [](int n) { return std::string("x").append(repeat("[0]", n)); }},
    {"elif chain",
     [](int n) { return std::string("if x: x\n").append(repeat("elif x: x\n", n - 1)); }},
};

// Only whether compiling throws matters here, so the compiled result is dropped. The tokens must
// not be empty, since the address of the last one is passed on. An exception other than
// parse_error is not turned into text: it leaves this function and fails the test.
std::string outcome(const std::vector<token>& tokens) {
    try {
        const symbol_table table(false);
        compile_function(table, tokens.data(), &tokens.back(), {});
        return "compiled";
    } catch (const parse_error& e) {
        const std::string text = e.what();
        // Keeps what follows the last ": ", so "[File: 't' Line: 1 Column: 258]: nesting too deep"
        // becomes "nesting too deep" and kinds that fail on different tokens compare alike.
        return text.substr(text.rfind(": ") + 2);
    }
}

TEST(ScriptNesting, EveryKindCompilesToTheLimitAndNoFurther) {
    constexpr int limit = compile_context::max_nesting;
    for (const nesting_kind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        EXPECT_EQ(outcome(testing::tokens_of(kind.source(limit))), "compiled");
        EXPECT_EQ(outcome(testing::tokens_of(kind.source(limit + 1))), "nesting too deep");
        // Far past the limit, the refusal has to come during the descent, before the depth of the
        // input can use up the stack.
        EXPECT_EQ(outcome(testing::tokens_of(kind.source(100000))), "nesting too deep");
    }
}

// Nested suites, as tokens: the text of 100000 levels would hold billions of spaces.
std::vector<token> nested_suites(int levels) {
    std::vector<token> tokens;
    const auto add = [&](token_kind kind, const char* text) {
        // Every token gets the same place, which is enough because outcome() cuts the place out of
        // the message.
        tokens.emplace_back(kind, text, "t", 1, 1);
    };
    // A level takes five tokens here and one dedent below; with the body and the end, 1 level
    // makes 9 tokens and 100000 make 600003.
    for (int i = 0; i < levels; ++i) {
        add(token_kind::word, "if");
        add(token_kind::word, "x");
        add(token_kind::symbol, ":");
        add(token_kind::newline, "");
        add(token_kind::indent, "");
    }
    add(token_kind::word, "x");
    add(token_kind::newline, "");
    for (int i = 0; i < levels; ++i)
        add(token_kind::dedent, "");
    add(token_kind::eof, "");
    return tokens;
}

TEST(ScriptNesting, Suites) {
    constexpr int limit = compile_context::max_nesting;
    EXPECT_EQ(outcome(nested_suites(limit)), "compiled");
    EXPECT_EQ(outcome(nested_suites(limit + 1)), "nesting too deep");
    EXPECT_EQ(outcome(nested_suites(100000)), "nesting too deep");
}

// The counts and columns are written out, so they have to follow a change of max_nesting by hand.
// 257 brackets fill columns 1 to 257 and put x in column 258. The chain takes 1 + 257 * 4 = 1029
// columns, then a space, which puts the minus in column 1031.
TEST(ScriptNesting, TheErrorNamesTheCurrentToken) {
    const symbol_table table(false);
    EXPECT_EQ(testing::compiled(repeat("(", 257) + "x" + repeat(")", 257), table),
              "Parse error on WORD ('x') [File: 't' Line: 1 Column: 258]: nesting too deep");
    // A chain fails when its operand one too many has been read.
    EXPECT_EQ(testing::compiled(std::string("x").append(repeat(" + x", 257)) + " - y", table),
              "Parse error on SYMBOL ('-') [File: 't' Line: 1 Column: 1031]: nesting too deep");
}

}  // namespace
}  // namespace tarvine::corvel
