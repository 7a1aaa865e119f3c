/*
 * Checks the compiler that turns script text into expression trees. Most tests hand rows of source
 * and expected text to one helper, which compiles each source against a symbol table and compares
 * the printed tree, or the error message, as a string. The later tests call compile_function
 * directly, since they look at what printed text cannot show: object identity, reference counts,
 * slot totals and logged warnings. The last test feeds it token ranges cut from a longer stream.
 * In the printed trees locals appear as slot numbers, so the expected strings also fix the order
 * in which names receive their slots.
 */
#include "game/script/expression_compiler.hpp"
#include "game/script/script_function.hpp"
#include "game/script/statement_compiler.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/script/string_object.hpp"
#include "game/script/tests/script_test_support.hpp"
#include "tarvine/testing/log_capture.hpp"

namespace tarvine::corvel {
namespace {

using testing::compiled;

// One row of a test table. Trees and errors share the outcome field because the compile helper
// returns both as text, so good and bad sources can sit in the same list.
struct compile_case {
    std::string source;
    std::string outcome;  // the printed tree, or the error's text
};

// Compiles every row against the same table. Slot numbers start again at 0 in each row, so rows do
// not affect one another and can be added or reordered freely.
void expect_outcomes(const symbol_table& table, const std::vector<compile_case>& cases) {
    for (const compile_case& c : cases) {
        // Adds the script source to a failure's output. EXPECT_EQ does not stop the loop, so one
        // run can report several failing rows, and this tells them apart.
        SCOPED_TRACE(c.source);
        EXPECT_EQ(compiled(c.source, table), c.outcome);
    }
}

// Tables: one for scripts without a self object, one for a monster-like object with members.
symbol_table plain_table() {
    // False means no object context: 'self' and '@name' are then compile errors, and a name such
    // as 'hp' that is neither built-in nor declared becomes an ordinary local.
    return symbol_table(false);
}

// Returned by value, so each test owns its table and may change it without touching the others.
symbol_table object_table() {
    symbol_table table(true);
    // 'hp' stands for a member that clashes with no built-in: under this table it compiles to a
    // self-method, under the plain one to a local.
    table.add_member(qstring("hp"));
    table.add_member(qstring("rand"));  // a member hides the built-in of the same name
    return table;
}

// Addition, subtraction, comparisons and 'or' group to the left, but '*', '/' and '%' share one
// level that groups to the right. So 'a / b / c' is a / (b / c): with 8, 4 and 2 that gives 8 / 2
// = 4, not 1. Equality and ordering operators also share one level, and 'not' binds tighter than
// '=='. An assignment takes just the name directly before '=', so 'x + y = 3' assigns y inside the
// sum.
TEST(ScriptCompiler, Grouping) {
    // Slots go to names in the order they are compiled, and an assignment compiles its value
    // before its target. In 'a = b = 3' the inner assignment comes first, so b gets slot 0 and a
    // gets slot 1.
    expect_outcomes(
        plain_table(),
        {
            {"a - b - c", "(- (- (local 0) (local 1)) (local 2))"},
            {"a < b < c", "(< (< (local 0) (local 1)) (local 2))"},
            {"a / b / c", "(/ (local 0) (/ (local 1) (local 2)))"},
            {"a * b % c", "(* (local 0) (% (local 1) (local 2)))"},
            {"a - b * c / d", "(- (local 0) (* (local 1) (/ (local 2) (local 3))))"},
            {"a ? b : c ? d : e", "(if (local 0) (local 1) (if (local 2) (local 3) (local 4)))"},
            {"not a == b", "(== (not (local 0)) (local 1))"},
            {"not a and b", "(and (not (local 0)) (local 1))"},
            {"- a * b", "(* (neg (local 0)) (local 1))"},
            {"a = b = 3", "(set-local 1 (set-local 0 3))"},
            {"x + y = 3", "(+ (local 0) (set-local 1 3))"},
            {"1 + 2 * 3", "(+ 1 (* 2 3))"},
            {"2 * 3 + 1", "(+ (* 2 3) 1)"},
            {"a or b and c or d", "(or (or (local 0) (and (local 1) (local 2))) (local 3))"},
            {"a > b == c != d <= e >= f",
             "(>= (<= (!= (== (> (local 0) (local 1)) (local 2)) (local 3)) (local 4)) (local 5))"},
            {"a + b < c - d", "(< (+ (local 0) (local 1)) (- (local 2) (local 3)))"},
            {"not not - - a", "(not (not (neg (neg (local 0)))))"},
            {"(a + b) * c", "(* (+ (local 0) (local 1)) (local 2))"},
            {"x.m(1).n", "(method (method (local 0) m 1) n)"},
            {"x[1][y]", "(index (index (local 0) 1) (local 1))"},
            {"x.a = y = 2", "(set-attr (local 0) a (set-local 1 2))"},
            {"- x.m[0]", "(neg (index (method (local 0) m) 0))"},
            {"a ? b = 1 : c", "(if (local 0) (set-local 1 1) (local 2))"},
        });
}

// Decimal words convert in base 10 even with leading zeros, so '007' is 7. Hex needs a lower-case
// '0x' and stops at the first character that is not a hex digit: '0x1fz' reads 1f, which is 16 +
// 15 = 31.
TEST(ScriptCompiler, PrimariesAndCalls) {
    // A built-in compiles to a call by number, with or without parentheses, and 'x.m' gives the
    // same tree as 'x.m()'. Lists and argument lists accept one trailing comma. A '*' marks an
    // argument to be spread and is kept in the printed tree.
    expect_outcomes(plain_table(),
                    {
                        {"12", "12"},
                        {"007", "7"},
                        {"2147483647", "2147483647"},
                        {"0x7FFFFFFF", "2147483647"},
                        {"0x1fz", "31"},
                        // Words that do not convert whole are names.
                        {"0X10", "(local 0)"},
                        {"12ab", "(local 0)"},
                        {"\"a\" \"b\"", "\"ab\""},
                        {"\"q\\\"\\n\"", "\"q\\\"\\n\""},
                        {"[]", "(list)"},
                        {"[1, [2],]", "(list 1 (list 2))"},
                        {"$g", "(global g)"},
                        {"$g = 1", "(set-global g 1)"},
                        {"arg", "(call 0)"},
                        {"arg = 5", "(set-var 0 5)"},
                        {"mhp()", "(call 19)"},
                        {"player", "(call 23)"},
                        {"min(a, b,)", "(call 10 (local 0) (local 1))"},
                        {"max(1, *[2, 3])", "(call 11 1 *(list 2 3))"},
                        {"max(*x)", "(call 11 *(local 0))"},
                        {"x.m", "(method (local 0) m)"},
                        {"x.m()", "(method (local 0) m)"},
                        {"x.m(a, *b)", "(method (local 0) m (local 1) *(local 2))"},
                        // Statement keywords are plain names where an operand stands.
                        {"x = if + in", "(set-local 2 (+ (local 0) (local 1)))"},
                        // Members need a table that declares them.
                        {"hp", "(local 0)"},
                    });
}

TEST(ScriptCompiler, WrongArgumentCountIsLoggedAndCompiled) {
    // Must exist before the first compile, because it gathers the warnings that the calls below
    // log.
    log_capture capture;
    const symbol_table table = plain_table();
    EXPECT_EQ(compiled("rand()", table), "(call 1)");
    EXPECT_EQ(compiled("rand(1, 2)", table), "(call 1 1 2)");
    // The length of a spread list is in general known only when the script runs, so this call
    // draws no warning about its argument count.
    EXPECT_EQ(compiled("rand(*[])", table), "(call 1 *(list))");
    // Comparing the whole list fixes the number of warnings too: two for the three calls, so an
    // extra one for the spread call would fail here.
    EXPECT_EQ(capture.texts(),
              (std::vector<std::string>{"Invalid number of arguments for 'rand'",
                                        "Invalid number of arguments for 'rand'"}));
}

// 'self.m' and '@m' compile to the same self nodes, and parentheses around 'self' make no
// difference. Only the first step is special: in 'self.m.n' the '.n' is an ordinary method on the
// result. A bare member name takes arguments and can be assigned, even 'rand', whose built-in
// rejects assignment.
TEST(ScriptCompiler, SelfAndMembers) {
    expect_outcomes(object_table(), {
                                        {"self", "self"},
                                        {"self()", "self"},
                                        {"self.m(1)", "(self-method m 1)"},
                                        {"self.m.n", "(method (self-method m) n)"},
                                        {"@m(1)", "(self-method m 1)"},
                                        {"@a", "(self-method a)"},
                                        {"self.a = 1", "(set-self-attr a 1)"},
                                        {"@a = 1", "(set-self-attr a 1)"},
                                        {"(self).a = 1", "(set-self-attr a 1)"},
                                        {"x.a = self", "(set-attr (local 0) a self)"},
                                        {"hp", "(self-method hp)"},
                                        {"hp(1, *x)", "(self-method hp 1 *(local 0))"},
                                        {"hp = 2", "(set-self-attr hp 2)"},
                                        {"rand(1)", "(self-method rand 1)"},
                                        {"rand = 1", "(set-self-attr rand 1)"},
                                    });
}

// A bare member name is resolved from the table's member list alone, without asking for object
// context. Only the explicit '@' form makes that check, so the same member compiles one way and
// fails the other.
TEST(ScriptCompiler, MemberWithoutObjectContextStillCallsSelf) {
    symbol_table table(false);
    table.add_member(qstring("hp"));
    EXPECT_EQ(compiled("hp", table), "(self-method hp)");
    EXPECT_EQ(compiled("hp = 1", table), "(set-self-attr hp 1)");
    // The error names the token after the attribute: '@hp' fills columns 1 to 3, so the newline at
    // column 4 is reported.
    EXPECT_EQ(compiled("@hp", table),
              "Parse error on NEWLINE [File: 't' Line: 1 Column: 4]: Instance attributes can only "
              "be accessed in object context.");
}

// A lone statement is returned bare; none, or several, are wrapped in a block. Each 'elif' becomes
// an 'if' in the else place of the one before, and without a final 'else' the innermost 'if' has
// just two parts. An 'else' belongs to the 'if' at its own indentation.
TEST(ScriptCompiler, Statements) {
    // In 'for x in [1, 2]: y = y + x' the body is compiled before the loop variable is looked up.
    // Its value 'y + x' gives y slot 0 and x slot 1, and the loop then finds x already at 1.
    expect_outcomes(
        object_table(),
        {
            {"", "(block)"},
            {"\n# only a comment\n", "(block)"},
            {"x", "(local 0)"},
            {"x = 1\ny = 2\n", "(block (set-local 0 1) (set-local 1 2))"},
            {"x = 1; y = 2\n", "(block (set-local 0 1) (set-local 1 2))"},
            {"if a: b\nelse: c\n", "(if (local 0) (local 1) (local 2))"},
            {"if a:\n    b\n    c\n", "(if (local 0) (block (local 1) (local 2)))"},
            {"if a:\n    b\nelif c:\n    d\nelif e:\n    f\nelse:\n    g\n",
             "(if (local 0) (local 1) (if (local 2) (local 3) (if (local 4) (local 5) (local "
             "6))))"},
            {"if a: b\nelif c: d\nelif e: f\n",
             "(if (local 0) (local 1) (if (local 2) (local 3) (if (local 4) (local 5))))"},
            {"if a: return 1\n", "(if (local 0) (return 1))"},
            {"if a: x = 1; return x\n",
             "(if (local 0) (block (set-local 1 1) (return (local 1))))"},
            {"if a:\n    if b:\n        c\n    else: d\ne",
             "(block (if (local 0) (if (local 1) (local 2) (local 3))) (local 4))"},
            // The loop variable's slot comes after the names of the sequence and the body.
            {"for i in a:\n    b\n", "(for 2 (local 0) (local 1))"},
            {"i = 0\nfor i in a: i\n", "(block (set-local 0 0) (for 0 (local 1) (local 0)))"},
            {"for x in [1, 2]: y = y + x\n",
             "(for 1 (list 1 2) (set-local 0 (+ (local 0) (local 1))))"},
            // The loop variable always gets a slot; reading the name resolves as usual.
            {"for self in a: self\n", "(for 1 (local 0) self)"},
            {"for arg in a: arg\n", "(for 1 (local 0) (call 0))"},
            {"for hp in a: hp\n", "(for 1 (local 0) (self-method hp))"},
            {"return 0\n", "(return 0)"},
            {"return return\n", "(return (local 0))"},
        });
}

TEST(ScriptCompiler, Errors) {
    // Builds the text of an error tied to a token. Messages that carry no position, such as
    // 'cannot be assigned to', are written out in full instead.
    const auto on = [](const std::string& token, const std::string& message) {
        return "Parse error on " + token + ": " + message;
    };
    expect_outcomes(
        object_table(),
        {
            {"x = 1;\n", on("NEWLINE [File: 't' Line: 2 Column: 1]", "expected word")},
            {"return\n", on("NEWLINE [File: 't' Line: 2 Column: 1]", "expected word")},
            {"* a", on("SYMBOL ('*') [File: 't' Line: 1 Column: 1]", "expected word")},
            {"a +", on("NEWLINE [File: 't' Line: 1 Column: 4]", "expected word")},
            {"[,]", on("SYMBOL (',') [File: 't' Line: 1 Column: 2]", "expected word")},
            {"[1, , 2]", on("SYMBOL (',') [File: 't' Line: 1 Column: 5]", "expected word")},
            {"x.(1)", on("SYMBOL ('(') [File: 't' Line: 1 Column: 3]", "expected word")},
            {"a\n\t\n", on("NEWLINE [File: 't' Line: 3 Column: 1]", "expected word")},
            {"(a", on("NEWLINE [File: 't' Line: 1 Column: 3]", "expected symbol ')'")},
            {"[1 2]", on("WORD ('2') [File: 't' Line: 1 Column: 4]", "expected symbol ','")},
            {"max(1 2)", on("WORD ('2') [File: 't' Line: 1 Column: 7]", "expected symbol ','")},
            {"max(*a, 2)", on("SYMBOL (',') [File: 't' Line: 1 Column: 7]", "expected symbol ')'")},
            {"x[1", on("NEWLINE [File: 't' Line: 1 Column: 4]", "expected symbol ']'")},
            {"a ? b c", on("WORD ('c') [File: 't' Line: 1 Column: 7]", "expected symbol ':'")},
            {"if a b\n", on("WORD ('b') [File: 't' Line: 1 Column: 6]", "expected symbol ':'")},
            {"else: x\n", on("SYMBOL (':') [File: 't' Line: 1 Column: 5]", "expected newline")},
            {"if a: b\nelse x\n",
             on("WORD ('x') [File: 't' Line: 2 Column: 6]", "expected symbol ':'")},
            {"for x in a b\n",
             on("WORD ('b') [File: 't' Line: 1 Column: 12]", "expected symbol ':'")},
            {"for (x) in a: b\n",
             on("SYMBOL ('(') [File: 't' Line: 1 Column: 5]", "expected word")},
            {"for x on a: b\n",
             on("WORD ('on') [File: 't' Line: 1 Column: 7]", "expected keyword 'in'")},
            {"if a:\nb\n", on("WORD ('b') [File: 't' Line: 2 Column: 1]", "expected indent")},
            {"x[1] = 2", on("SYMBOL ('=') [File: 't' Line: 1 Column: 6]", "expected newline")},
            {"1 = 2", on("SYMBOL ('=') [File: 't' Line: 1 Column: 3]", "expected newline")},
            {"(a)(b)", on("SYMBOL ('(') [File: 't' Line: 1 Column: 4]", "expected newline")},
            {"a b", on("WORD ('b') [File: 't' Line: 1 Column: 3]", "expected newline")},
            // A literal's error names the literal, on its own line.
            {"0x80000000 + 1",
             on("WORD ('0x80000000') [File: 't' Line: 1 Column: 1]", "Illegal hex literal")},
            {"0xg", on("WORD ('0xg') [File: 't' Line: 1 Column: 1]", "Illegal hex literal")},
            // Too large for 32 bits: once read as a variable nobody set.
            {"$big = 99999999999\nx = 1", on("WORD ('99999999999') [File: 't' Line: 1 Column: 8]",
                                             "Integer literal out of range")},
            {"2147483648 + 1", on("WORD ('2147483648') [File: 't' Line: 1 Column: 1]",
                                  "Integer literal out of range")},
            {"self(1)", on("NEWLINE [File: 't' Line: 1 Column: 8]",
                           "'self' cannot be called with argumenmts.")},
            {"self(*a)", on("NEWLINE [File: 't' Line: 1 Column: 9]",
                            "'self' cannot be called with argumenmts.")},
            {"self = 1", on("NEWLINE [File: 't' Line: 1 Column: 9]",
                            "'self' cannot be the target of an assignment.")},
            {"$g(1)", on("NEWLINE [File: 't' Line: 1 Column: 6]",
                         "Global variable '$g' cannot be called with arguments.")},
            {"x(1) + 2", on("SYMBOL ('+') [File: 't' Line: 1 Column: 6]",
                            "Local variable 'x' cannot be called with arguments.")},
            {"x(*[])", on("NEWLINE [File: 't' Line: 1 Column: 7]",
                          "Local variable 'x' cannot be called with arguments.")},
            {"arg = log = 2", "Parse error: 'log' cannot be assigned to"},
        });
    // These rows need a table without object context or members. A bare 'self' is rejected as soon
    // as it is read, so 'x = self.a' reports the '.' at column 9, while '@a = 1' is rejected only
    // after its value, at column 7.
    expect_outcomes(
        plain_table(),
        {
            {"rand = 2", "Parse error: 'rand' cannot be assigned to"},
            {"self", on("NEWLINE [File: 't' Line: 1 Column: 5]",
                        "'self' can only be accessed in object context.")},
            {"x = self.a", on("SYMBOL ('.') [File: 't' Line: 1 Column: 9]",
                              "'self' can only be accessed in object context.")},
            {"@a(1)", on("NEWLINE [File: 't' Line: 1 Column: 6]",
                         "Instance attributes can only be accessed in object context.")},
            {"@a = 1", on("NEWLINE [File: 't' Line: 1 Column: 7]",
                          "Instance attributes can only be accessed in object context.")},
        });
}

TEST(ScriptCompiler, StringLiteralHoldsOneObject) {
    const std::vector<token> tokens = testing::tokens_of("\"ab\" \"cd\"");
    // The second pointer addresses the last token itself, not one past it, so the token vector
    // must not be empty. The temporary table is gone after this statement; nothing read from the
    // result below may depend on it.
    const script_function f = compile_function(plain_table(), tokens.data(), &tokens.back(), {});
    const auto* literal = dynamic_cast<const Literal*>(f.body.get());
    // The cast gives null for any other node type, so the test has to stop here before the pointer
    // is used.
    ASSERT_NE(literal, nullptr);
    const auto* text = dynamic_cast<const string_object*>(literal->constant.object.get());
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text(), "abcd");
    // The literal must be the only holder. A count above 1 would mean that building or joining the
    // pieces left a reference behind, and the string would never be freed.
    EXPECT_EQ(text->reference_count(), 1);
}

// Uses the object table because 'self' does not compile without object context. Compiling twice
// shows that the node is reused between functions and not made anew for each.
TEST(ScriptCompiler, SelfIsOneSharedNode) {
    const symbol_table table = object_table();
    const std::vector<token> tokens = testing::tokens_of("self");
    const script_function a = compile_function(table, tokens.data(), &tokens.back(), {});
    const script_function b = compile_function(table, tokens.data(), &tokens.back(), {});
    EXPECT_EQ(a.body, b.body);
    // Compares pointers, not printed trees: two separate nodes would print alike and still fail.
    EXPECT_EQ(a.body, shared_self_node());
}

// Parameters take the first slots in order, and other names follow as they are compiled. For 'z =
// x + w' with parameters x and y, that gives x 0, y 1, w 2 and z 3, four slots in all.
TEST(ScriptCompileFunction, SlotsAndUnassignedLocals) {
    struct function_case {
        std::string source;
        std::vector<qstring> parameters;
        std::string body;
        // Counts every slot, parameters included, even those the body never uses.
        int local_count;
        // Warnings expected in exactly this order, which follows the first use of each name.
        // Parameters and loop variables count as assigned; an empty list means that nothing may be
        // logged.
        std::vector<std::string> log;
    };
    const function_case cases[] = {
        {"z = x + w\n",
         {"x", "y"},
         "(set-local 3 (+ (local 0) (local 2)))",
         4,
         {"Unassigned local var: 'w'"}},
        // Read before its assignment in the text: assigned all the same.
        {"b = a\na = 1\n", {}, "(block (set-local 1 (local 0)) (set-local 0 1))", 2, {}},
        {"c + b\na\n",
         {},
         "(block (+ (local 0) (local 1)) (local 2))",
         3,
         {"Unassigned local var: 'c'", "Unassigned local var: 'b'", "Unassigned local var: 'a'"}},
        // A duplicate parameter gets a second slot that no name reaches.
        {"x\n", {"x", "x"}, "(local 0)", 2, {}},
        {"", {"p"}, "(block)", 1, {}},
        {"for i in []: 0\n", {}, "(for 0 (list) 0)", 1, {}},
    };
    for (const function_case& c : cases) {
        SCOPED_TRACE(c.source);
        // One row has an empty source, so this relies on tokens_of giving at least one token even
        // then; back() on an empty vector is undefined.
        const std::vector<token> tokens = testing::tokens_of(c.source);
        // Made anew for each row and before the compile, so warnings from one row cannot show up
        // in the next.
        log_capture capture;
        const script_function f =
            compile_function(plain_table(), tokens.data(), &tokens.back(), c.parameters);
        EXPECT_EQ(to_string(*f.body), c.body);
        EXPECT_EQ(f.parameter_count, static_cast<int>(c.parameters.size()));
        EXPECT_EQ(f.local_count, c.local_count);
        EXPECT_EQ(capture.texts(), c.log);
    }
}

// The readers compile each block of a file, as take_block hands it over.
TEST(ScriptCompileFunction, CompilesABlockTakenFromTheStream) {
    const std::vector<token> tokens =
        testing::tokens_of("on hit:\n    if arg > 2:\n        x = 1\n    return x\non die: 0\n");
    // The header of each block is read by hand up to its colon, because take_block expects to
    // start at the body.
    token_stream file(tokens);
    file.expect_keyword("on");
    file.expect_word();
    file.expect_symbol(":");
    // Also moves the file stream past the block, which is why the next 'on' can be read straight
    // away.
    const token_stream hit = file.take_block();
    file.expect_keyword("on");
    file.expect_word();
    file.expect_symbol(":");
    // A body on the header's own line is taken as a block too, just like an indented one.
    const token_stream die = file.take_block();
    // Shows that the two blocks and their headers used up the whole text, with no token left
    // between or after them.
    EXPECT_TRUE(file.at_end());
    const symbol_table table = plain_table();
    const script_function f =
        compile_function(table, hit.current(), hit.end_marker(), {qstring("who")});
    EXPECT_EQ(to_string(*f.body), "(block (if (> (call 0) 2) (set-local 1 1)) (return (local 1)))");
    // The parameter 'who' holds slot 0 and x slot 1. 'arg' is a built-in call and takes no slot.
    EXPECT_EQ(f.local_count, 2);
    EXPECT_EQ(to_string(*compile_function(table, die.current(), die.end_marker(), {}).body), "0");
}

}  // namespace
}  // namespace tarvine::corvel
