// Evaluation of the syntax tree: operators, short circuits, the order in which operands run,
// loops, returns, spread arguments, self, and the faster node forms the compiler slots in.

#include <climits>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/script/code.hpp"
#include "game/script/fast_nodes.hpp"
#include "game/script/list_object.hpp"
#include "game/script/script_budget.hpp"
#include "game/script/string_object.hpp"
#include "game/script/tests/recording_game.hpp"
#include "game/script/tests/run_support.hpp"
#include "game/script/tests/string_blocks.hpp"

namespace tarvine::corvel {
namespace {

using testing::describe;
using testing::function_of;
using testing::outcome_of;
using testing::test_context;

std::string joined(const std::vector<std::string>& notes) {
    std::string out;
    for (const std::string& n : notes)
        out += (out.empty() ? "" : " ") + n;
    return out;
}

struct script_case {
    const char* source;
    const char* expected;  // the result described, or "error: " and the message
    const char* notes;     // what note() saw, in order
};

TEST(ScriptEvaluation, ScriptTable) {
    const script_case cases[] = {
        // "*", "/" and "%" group to the right, "+" and "-" to the left.
        {"return 100 / 10 / 5", "50", ""},
        {"return 2 * 7 % 4", "6", ""},
        {"return 10 - 2 - 3", "5", ""},
        {"return 1 + 2 * 3 - 4", "3", ""},
        {"return not 5 == 1", "0", ""},
        {"return not 0", "1", ""},
        {"return not []", "0", ""},
        {"return -7 / 2", "-4", ""},
        {"return -7 % 2", "1", ""},
        {"return 7 % -2", "-1", ""},
        {"return 5 % 0", "error: Division by zero in 5 % 0 on line 1", ""},
        {"return 2147483647 + 1", "-2147483648", ""},
        {"return -(0 - 2147483647 - 1)", "-2147483648", ""},
        {"return \"ab\" + \"cd\"", "\"abcd\"", ""},
        {"return \"ab\" + 1", "error: Addition between string and other not defined", ""},
        {"return [10, 20][1]", "20", ""},
        {"return [10, 20][2]", "error: vector::at out of range", ""},
        {"return 5[0]", "error: Scripting error", ""},
        {"return 3 <= \"3\"", "0", ""},
        {"return \"a\" <= \"a\"", "1", ""},
        {"return \"5\" == 5", "1", ""},
        {"return 5 == \"5\"", "0", ""},
        {"return [1] != [1]", "1", ""},
        // The conditional groups to the right and runs one branch.
        {"return note(0) ? note(1) : note(0) ? note(3) : note(4)", "4", "0 0 4"},
        {"return note(1) ? note(2) : note(3) ? note(4) : note(5)", "2", "1 2"},
        {"return note(0) ? 1 : note(7) ? note(8) : 9", "8", "0 7 8"},
        // "and" stops with 0, "or" with the left value.
        {"return 0 and note(1)", "0", ""},
        {"return \"\" and note(1)", "1", "1"},
        {"return 2 and 3", "3", ""},
        {"return 0 or 5", "5", ""},
        {"return 7 or note(1)", "7", ""},
        {"return [] or 1", "[]", ""},
        {"return note(0) or note(0) and note(1)", "0", "0 0"},
        // Right operands first, receivers before arguments, values before receivers.
        {"return note(1) - note(2)", "-1", "2 1"},
        {"return note([10, 20])[note(1)]", "20", "1 [10, 20]"},
        {"return note(2) < note(1)", "0", "1 2"},
        {"return note(\"x\").m(note(\"h\"))", "error: x.m: Cannot call method: m on x", "x h"},
        {"note(\"x\").a = note(\"h\")", "error: Cannot set attribute", "h x"},
        // An argument that assigns the receiver's local: the method is the old value's, which
        // lives through the call.
        {"l = [1, 2]\nreturn [l.length(l = []), l.length()]", "[2, 0]", ""},
        {"l = [1, 2]\nreturn [l.length(note(l = 5)), l]", "[2, 5]", "5"},
        {"return [note(1), note(2)]", "[1, 2]", "1 2"},
        {"return note(\"a\") + note(1)", "error: Addition between string and other not defined",
         "1 a"},
        // Spread arguments come after the positional ones.
        {"return min(note(3), *[note(1), 2])", "1", "3 1"},
        {"return max(1, *[2, 3])", "3", ""},
        {"return min(*5)", "error: Scripting error", ""},
        {"return min(1, *\"ab\")", "error: ab.length: Cannot call method: length on ab", ""},
        // Loops.
        {"n = 0\nfor x in [1, 2, 3]:\n    note(x)\n    n = n + x\nreturn n", "6", "1 2 3"},
        {"for x in []: note(x)\nreturn 1", "1", ""},
        {"for x in 5: note(x)", "error: Scripting error", ""},
        {"for x in \"ab\": note(x)", "error: ab.length: Cannot call method: length on ab", ""},
        {"l = [1, 2]\nfor x in l: l.append(x * 10)\nreturn l", "[1, 2, 10, 20]", ""},
        {"x = 9\nfor x in []: note(x)\nreturn x", "9", ""},
        // A list's own methods, with any number of arguments; other names are the list's error.
        {"l = []\nl.append()\nl.append(1, [2])\nreturn [l.append(3), l.length(), l]",
         "[0, 3, [1, [2], 3]]", ""},
        {"l = [1, 2, 3]\nfor i in [1, 2, 3, 4, 5, 6]: l.append(*l)\nreturn [l.length(), l[190]]",
         "[192, 2]", ""},
        {"return note([1]).size(note(2))", "error: [1].size: Cannot call method: size on [1]",
         "[1] 2"},
        {"return [].length(*5)", "error: Scripting error", ""},
        {"x = \"ab\"\nreturn x.size(note(1))", "error: ab.size: Cannot call method: size on ab",
         "1"},
        {"x = 1\nreturn x.size()", "error: Scripting error", ""},
        // Strings join into new strings; the operands stay as they were.
        {"a = \"ab\"\nb = a + \"c\" + \"\"\nreturn [a, b, a + b, \"\" + \"\"]",
         "[ab, abc, ababc, ]", ""},
        {"for x in [1, 2]: note(x)\nreturn x", "2", "1 2"},
        // The loop variable takes integers and objects in turn.
        {"x = \"s\"\nfor x in [1, \"a\", [2], 3, 4]: note(x)\nreturn x", "4", "1 a [2] 3 4"},
        // Returns end the function from inside loops and branches.
        {"for x in [1, 2, 3]:\n    note(x)\n    if x == 2:\n        return x * 10\nnote(\"after\")",
         "20", "1 2"},
        {"if []: return 1\nreturn 2", "1", ""},
        {"x = \"\"\nif x: return 1\nreturn 2", "1", ""},
        {"x = 0\nif x: note(1)\nelif note(2): note(3)\nreturn x ? 4 : 5", "5", "2 3"},
        {"if 0: return 1\nelif note(0): return 2\nelse:\n    note(3)\n    return 3\nreturn 4", "3",
         "0 3"},
        {"for x in [[1, 2], [3, 4]]:\n    for y in x:\n        if y == 3: return [x, y]\nreturn 0",
         "[[3, 4], 3]", ""},
        {"return note(1); note(2)", "1", "1"},
        // Without a return the function gives 0, whatever its last statement.
        {"x = 3", "0", ""},
        {"note(5)", "0", "5"},
        // Each evaluation of a list display makes a new list.
        {"a = 0\nfor i in [1, 2]:\n    b = a\n    a = []\nreturn [a == b, a != b, a == a]",
         "[0, 1, 1]", ""},
        // An error ends everything; what was assigned before stays.
        {"$kept = 4\nreturn note(1) / 0", "error: Division by zero in 1 / 0 on line 2", "1"},
        {"$a = 2\nreturn $a + $never", "2", ""},
        {"arg = [1]\nreturn arg", "[1]", ""},
    };
    const symbol_table table = testing::test_table(false);
    for (const script_case& c : cases) {
        SCOPED_TRACE(c.source);
        testing::recording_game game;
        std::vector<std::string> notes;
        const script_function f = function_of(c.source, table);
        test_context context(notes, &f);
        EXPECT_EQ(outcome_of([&] { return f.run(context, {}); }), c.expected);
        EXPECT_EQ(joined(notes), c.notes);
    }
}

TEST(ScriptEvaluation, GlobalsAreTheGamesVariables) {
    testing::recording_game game;
    const symbol_table table(false);
    std::vector<std::string> notes;
    test_context context(notes);
    EXPECT_EQ(function_of("$a = 2\nreturn $a + $never", table).run(context, {}).integer, 2);
    EXPECT_EQ(game.vars, (std::map<std::string, std::int32_t>{{"a", 2}, {"never", 0}}));
    EXPECT_EQ(outcome_of([&] { return function_of("$a = [1]", table).run(context, {}); }),
              "error: object not convertible to int");
    EXPECT_EQ(outcome_of([&] { return function_of("$b = \"7\"", table).run(context, {}); }),
              "error: object not convertible to int");
    EXPECT_EQ(game.vars.size(), 2u);
    EXPECT_EQ(game.vars["a"], 2);
}

// The value of a body evaluated directly: statements have values too, which a run drops.
TEST(ScriptEvaluation, StatementValues) {
    const struct {
        const char* source;
        const char* expected;
    } cases[] = {
        {"x = 3", "3"},
        {"x = 3; y = [x]", "[3]"},
        {"y = [4]\nx = y\nx = x", "[4]"},
        {"if 0: 5", "0"},
        {"if 0: 5\nelse: 6", "6"},
        {"if 1: 5\nelse: 6", "5"},
        {"x = 0\nif x: 5", "0"},
        {"x = []\nif x: 5\nelse: 6", "5"},
        {"x = 0\nif x: 5\nelse: 6", "6"},
        {"for x in [1]: 5", "0"},
        {"1; 2", "2"},
        {"\"s\"", "\"s\""},
    };
    const symbol_table table(false);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        const script_function f = function_of(c.source, table);
        std::vector<std::string> notes;
        test_context context(notes);
        context.set_locals(std::vector<value>(static_cast<std::size_t>(f.local_count)));
        EXPECT_EQ(describe(f.body->evaluate(context)), c.expected);
    }
}

// The script's object, for the scripts of an object context: "hp" reads and writes a field,
// "boom" raises a plain runtime error.
class creature : public object {
public:
    value call_method(const qstring& name, std::span<const value> args) override {
        if (name == qstring("hp"))
            return hp;
        if (name == qstring("boom"))
            throw std::runtime_error("boom");
        return object::call_method(name, args);
    }
    void set_attribute(const qstring& name, const value& v) override {
        if (name != qstring("hp"))
            object::set_attribute(name, v);
        hp = v.to_int();
    }
    std::string to_string() const override { return "creature"; }

    std::int32_t hp = 5;
};

TEST(ScriptEvaluation, SelfCallsGoDirectAndNoSelfActsLikeZero) {
    symbol_table table = testing::test_table(true);
    table.add_member(qstring("hp"));
    const struct {
        const char* source;
        const char* with_self;
        const char* without_self;
        const char* notes;
    } cases[] = {
        {"return hp", "5", "error: Scripting error", ""},
        {"return @hp + self.hp()", "10", "error: Scripting error", ""},
        {"hp = note(7)\nreturn hp", "7", "error: Cannot set attribute of number", "7"},
        {"self.hp = 8\nreturn @hp", "8", "error: Cannot set attribute of number", ""},
        {"@nothing = 1", "error: Cannot set attribute", "error: Cannot set attribute of number",
         ""},
        // Errors of a self call are not prefixed with the receiver; through a value they are.
        {"return @boom()", "error: boom", "error: Scripting error", ""},
        {"s = self\nreturn s.boom()", "error: creature.boom: boom", "error: Scripting error", ""},
        // The arguments run before the missing self is noticed.
        {"return @hp(note(1))", "5", "error: Scripting error", "1"},
        {"return self", "creature", "0", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        const script_function f = function_of(c.source, table);
        for (const bool with_self : {true, false}) {
            std::vector<std::string> notes;
            test_context context(notes, &f, with_self ? object_ref(new creature) : nullptr);
            EXPECT_EQ(outcome_of([&] { return f.run(context, {}); }),
                      with_self ? c.with_self : c.without_self);
            EXPECT_EQ(joined(notes), c.notes);
        }
    }
}

// The faster forms of the binary operators, and of the "if", the call and the assignment that
// read them in place, must agree with the generic nodes on every kind of operand: integers at
// the edges, strings and lists (which take the operator functions), also where one faster form
// hands its result to another (an operand that is an operation over a local, whose integer is
// asked for first), and whatever the assigned local held before. Indexing reads a list's
// elements in place: integers and objects, and indices in and out of range and held by objects.
TEST(ScriptEvaluation, FasterFormsAgreeWithTheGenericOnes) {
    const binary_operator operators[] = {op_add,           op_subtract, op_multiply,  op_divide,
                                         op_modulo,        op_less,     op_greater,   op_less_equal,
                                         op_greater_equal, op_equal,    op_not_equal, op_index};
    const value values[] = {0, 1, -1, 2, -7, 7, INT_MAX, INT_MIN, "5", "ab",
                            // Another string of the same bytes: equal, though not the same object.
                            "ab", value(new list_object),
                            value(new list_object({value(7), value("s"), value(-1)}))};
    // A node that yields the value without being a local or a literal.
    const auto computed = [](const value& v) -> code_ptr {
        return std::make_shared<const MultiStatement>(
            std::vector<code_ptr>{std::make_shared<const Literal>(v)});
    };
    std::vector<std::string> notes;
    test_context context(notes);
    for (const binary_operator op : operators) {
        for (const value& a : values) {
            for (const value& b : values) {
                context.set_locals({a, b, 0});
                // Each operand as the generic tree and as the compiler builds it.
                struct operand_node {
                    code_ptr generic;
                    code_ptr fast;
                };
                const auto leaf = [](code_ptr node) { return operand_node{node, node}; };
                // `slot - 0`: the operand's integer, or an error or a string where it holds one.
                const auto operation = [](std::int32_t slot) {
                    const auto generic = std::make_shared<const BinaryExpression>(
                        op_subtract, std::make_shared<const LocalVariable>(slot),
                        std::make_shared<const Literal>(0));
                    return operand_node{generic, specialise(generic)};
                };
                const operand_node lefts[] = {leaf(std::make_shared<const LocalVariable>(0)),
                                              leaf(computed(a)), operation(0)};
                const operand_node rights[] = {leaf(std::make_shared<const LocalVariable>(1)),
                                               leaf(std::make_shared<const Literal>(b)),
                                               leaf(computed(b)), operation(1)};
                for (const operand_node& left : lefts) {
                    for (const operand_node& right : rights) {
                        const auto generic = std::make_shared<const BinaryExpression>(
                            op, left.generic, right.generic);
                        const code_ptr fast = specialise(
                            std::make_shared<const BinaryExpression>(op, left.fast, right.fast));
                        SCOPED_TRACE(to_string(*generic) + " with " + describe(a) + ", " +
                                     describe(b));
                        EXPECT_EQ(to_string(*fast), to_string(*generic));
                        EXPECT_EQ(outcome_of([&] { return fast->evaluate(context); }),
                                  outcome_of([&] { return generic->evaluate(context); }));
                        EXPECT_EQ(
                            outcome_of([&] { return value(fast->test(context) ? 1 : 0); }),
                            outcome_of([&] { return value(generic->test(context) ? 1 : 0); }));
                        const auto generic_if = std::make_shared<const IfStatement>(
                            generic, std::make_shared<const Literal>(1),
                            std::make_shared<const Literal>(2));
                        const code_ptr fast_if = specialise(std::make_shared<const IfStatement>(
                            fast, generic_if->then_branch, generic_if->else_branch));
                        EXPECT_EQ(outcome_of([&] { return fast_if->evaluate(context); }),
                                  outcome_of([&] { return generic_if->evaluate(context); }));
                        // Run as a statement, each branch noting that it ran.
                        const auto noting = [](std::int32_t k) -> code_ptr {
                            return std::make_shared<const FuncCall>(
                                testing::note_index,
                                argument_list{{std::make_shared<const Literal>(k)}, nullptr});
                        };
                        const auto generic_if_run =
                            std::make_shared<const IfStatement>(generic, noting(1), noting(2));
                        const code_ptr fast_if_run = specialise(std::make_shared<const IfStatement>(
                            fast, generic_if_run->then_branch, generic_if_run->else_branch));
                        notes.clear();
                        const std::string generic_run_outcome = outcome_of([&] {
                            generic_if_run->execute(context);
                            return value(0);
                        });
                        const std::vector<std::string> generic_run_notes = notes;
                        notes.clear();
                        EXPECT_EQ(outcome_of([&] {
                                      fast_if_run->execute(context);
                                      return value(0);
                                  }),
                                  generic_run_outcome);
                        EXPECT_EQ(notes, generic_run_notes);
                        // As either side of "and" and "or" in an "if".
                        for (const bool both : {true, false}) {
                            const auto logical = [&](code_ptr l, code_ptr r) -> code_ptr {
                                if (both)
                                    return std::make_shared<const AndExpression>(l, r);
                                return std::make_shared<const OrExpression>(l, r);
                            };
                            const code_ptr other = std::make_shared<const LocalVariable>(1);
                            for (const bool first : {true, false}) {
                                const auto generic_logical_if = std::make_shared<const IfStatement>(
                                    first ? logical(generic, other) : logical(other, generic),
                                    generic_if->then_branch, generic_if->else_branch);
                                const code_ptr fast_logical_if =
                                    specialise(std::make_shared<const IfStatement>(
                                        first ? logical(fast, other) : logical(other, fast),
                                        generic_if->then_branch, generic_if->else_branch));
                                SCOPED_TRACE(to_string(*generic_logical_if));
                                EXPECT_EQ(
                                    outcome_of([&] { return fast_logical_if->evaluate(context); }),
                                    outcome_of(
                                        [&] { return generic_logical_if->evaluate(context); }));
                            }
                        }
                        const auto generic_call = std::make_shared<const FuncCall>(
                            testing::note_index, argument_list{{fast}, nullptr});
                        notes.clear();
                        const std::string generic_outcome =
                            outcome_of([&] { return generic_call->evaluate(context); });
                        const std::vector<std::string> generic_notes = notes;
                        notes.clear();
                        EXPECT_EQ(
                            outcome_of([&] { return specialise(generic_call)->evaluate(context); }),
                            generic_outcome);
                        EXPECT_EQ(notes, generic_notes);

                        // As both operands of another operator.
                        const code_ptr nested_fast = specialise(
                            std::make_shared<const BinaryExpression>(op_equal, fast, fast));
                        const BinaryExpression nested_generic(op_equal, generic, generic);
                        EXPECT_EQ(outcome_of([&] { return nested_fast->evaluate(context); }),
                                  outcome_of([&] { return nested_generic.evaluate(context); }));

                        // Returned, as the last statement of a function: the locals are its
                        // arguments.
                        const value arguments[] = {a, b, 0};
                        const script_function returning{
                            specialise(std::make_shared<const ReturnStatement>(fast)), 3, 3};
                        const script_function generic_returning{
                            std::make_shared<const ReturnStatement>(generic), 3, 3};
                        EXPECT_EQ(
                            outcome_of([&] { return returning.run(context, arguments); }),
                            outcome_of([&] { return generic_returning.run(context, arguments); }));

                        // Assigned to a local that held an integer or an object, and given
                        // to a call whose value is assigned.
                        const code_ptr call_of_fast = specialise(generic_call);
                        for (const auto& [assigned, generic_assigned] :
                             {std::pair{
                                  specialise(std::make_shared<const LocalAssignment>(2, fast)),
                                  std::make_shared<const LocalAssignment>(2, generic)},
                              std::pair{specialise(std::make_shared<const LocalAssignment>(
                                            2, call_of_fast)),
                                        std::make_shared<const LocalAssignment>(2, generic_call)}})
                            for (const value& before : {value(5), value("s")}) {
                                context.locals[2] = before;
                                const std::string fast_outcome =
                                    outcome_of([&, &assigned = assigned] {
                                        return assigned->evaluate(context);
                                    });
                                const std::string fast_local = describe(context.locals[2]);
                                context.locals[2] = before;
                                EXPECT_EQ(fast_outcome,
                                          outcome_of([&, &generic_assigned = generic_assigned] {
                                              return generic_assigned->evaluate(context);
                                          }));
                                EXPECT_EQ(fast_local, describe(context.locals[2]));
                                context.locals[2] = before;
                                EXPECT_EQ(outcome_of([&, &assigned = assigned] {
                                              assigned->execute(context);
                                              return context.locals[2];
                                          }),
                                          fast_outcome);
                            }
                    }
                }
            }
        }
    }
}

// `/` and `%` by a literal of 2 or more multiply by its reciprocal: every dividend near the
// edges of the integers and of the divisor's multiples, and a spread between, must give the
// floored quotient and remainder of the generic nodes, read in place and through an operation.
TEST(ScriptEvaluation, DivisionByALiteralAgreesWithTheGenericNodes) {
    const std::int32_t divisors[] = {
        2, 3, 7, 10, 641, 1000003, 1 << 16, (1 << 30) - 1, 1 << 30, INT_MAX - 1, INT_MAX};
    std::vector<std::string> notes;
    test_context context(notes);
    for (const std::int32_t d : divisors) {
        std::vector<std::int32_t> dividends = {INT_MIN, INT_MIN + 1, INT_MAX - 1, INT_MAX, -1, 0,
                                               1};
        for (const std::int32_t k : {-3, -2, -1, 1, 2, 3}) {
            const std::int64_t multiple = std::int64_t{k} * d;
            for (const std::int64_t offset : {-1, 0, 1}) {
                const std::int64_t n = multiple + offset;
                if (n >= INT_MIN && n <= INT_MAX)
                    dividends.push_back(static_cast<std::int32_t>(n));
            }
        }
        std::uint32_t spread = 12345;
        for (int i = 0; i < 200; ++i) {
            spread = spread * 1664525u + 1013904223u;
            dividends.push_back(static_cast<std::int32_t>(spread));
        }
        for (const binary_operator op : {op_divide, op_modulo}) {
            const auto generic = std::make_shared<const BinaryExpression>(
                op, std::make_shared<const LocalVariable>(0), std::make_shared<const Literal>(d));
            const code_ptr fast = specialise(generic);
            // As the operand of an operation: `(n / d) + 0`.
            const BinaryExpression generic_outer(op_add, generic,
                                                 std::make_shared<const Literal>(0));
            const code_ptr fast_outer = specialise(std::make_shared<const BinaryExpression>(
                op_add, fast, std::make_shared<const Literal>(0)));
            for (const std::int32_t n : dividends) {
                SCOPED_TRACE(to_string(*generic) + " with " + std::to_string(n));
                context.set_locals({n});
                const std::string expected = outcome_of([&] { return generic->evaluate(context); });
                EXPECT_EQ(outcome_of([&] { return fast->evaluate(context); }), expected);
                EXPECT_EQ(outcome_of([&] { return fast_outer->evaluate(context); }),
                          outcome_of([&] { return generic_outer.evaluate(context); }));
            }
        }
    }
}

// A chain of "+" over three operands or more is added by one node: it must run its operands in
// the order the nested sums run them, and give what they give, their errors and what they
// charge the budget included, with each operand a literal, a local or a call that notes it, and
// with the three mixed in one chain (literals and locals read in place beside calls).
TEST(ScriptEvaluation, SumChainsAgreeWithTheNestedSums) {
    const std::vector<value> chains[] = {
        {1, 2, 3},
        {INT_MAX, 1, -5, 7},
        {"id", "k", "=", "r", ";"},
        {"", "", ""},
        {"5", "6", "7", "8", "9", "10", "11", "12", "13", "14"},
        {"a", "b", 3},
        {"a", 3, "b"},
        {1, "a", "b"},
        {value(new list_object), "a", "b"},
        {"a", "b", value(new list_object({value(1)}))},
    };
    std::vector<std::string> notes;
    test_context context(notes);
    for (const std::vector<value>& chain : chains) {
        for (int form = 0; form < 4; ++form) {
            context.set_locals(chain);
            const auto operand = [&](std::size_t i) -> code_ptr {
                const int kind = form == 3 ? static_cast<int>(i % 3) : form;
                if (kind == 0)
                    return std::make_shared<const Literal>(chain[i]);
                if (kind == 1)
                    return std::make_shared<const LocalVariable>(static_cast<std::int32_t>(i));
                return std::make_shared<const FuncCall>(
                    testing::note_index,
                    argument_list{{std::make_shared<const Literal>(chain[i])}, nullptr});
            };
            // Each level as the compiler makes it, and as the generic node.
            code_ptr generic = operand(0);
            code_ptr fast = generic;
            for (std::size_t i = 1; i < chain.size(); ++i) {
                const code_ptr next = operand(i);
                generic = std::make_shared<const BinaryExpression>(op_add, generic, next);
                fast = specialise(std::make_shared<const BinaryExpression>(op_add, fast, next));
            }
            SCOPED_TRACE(to_string(*generic));
            EXPECT_EQ(to_string(*fast), to_string(*generic));
            // Unbounded, then with too little for the last join.
            for (const std::uint64_t steps : {std::uint64_t{1} << 40, std::uint64_t{20}}) {
                notes.clear();
                std::uint64_t generic_left = 0;
                std::string generic_outcome;
                {
                    const script_budget budget(steps);
                    generic_outcome = outcome_of([&] { return generic->evaluate(context); });
                    generic_left = budget.left();
                }
                const std::vector<std::string> generic_notes = notes;
                notes.clear();
                const script_budget budget(steps);
                EXPECT_EQ(outcome_of([&] { return fast->evaluate(context); }), generic_outcome);
                EXPECT_EQ(budget.left(), generic_left);
                EXPECT_EQ(notes, generic_notes);
            }
        }
    }
}

// An operand of a chain may assign a local that another operand reads: the read to its right,
// evaluated before it, sees the old value, the read to its left the new one, as in the nested
// sums (`(x = "b") + x + "c"` is "bac" where x held "a").
TEST(ScriptEvaluation, SumChainsReadALocalAtItsTurn) {
    std::vector<std::string> notes;
    test_context context(notes);
    const auto read = [] { return std::make_shared<const LocalVariable>(0); };
    const auto assign = [] {
        return std::make_shared<const LocalAssignment>(0, std::make_shared<const Literal>("b"));
    };
    const auto text = [](const char* t) { return std::make_shared<const Literal>(t); };
    const std::vector<code_ptr> chains[] = {
        {assign(), read(), text("c")},
        {read(), assign(), text("c")},
        {text("c"), assign(), read(), read()},
        {read(), text("c"), assign(), read()},
    };
    for (const std::vector<code_ptr>& chain : chains) {
        code_ptr generic = chain[0];
        code_ptr fast = chain[0];
        for (std::size_t i = 1; i < chain.size(); ++i) {
            generic = std::make_shared<const BinaryExpression>(op_add, generic, chain[i]);
            fast = specialise(std::make_shared<const BinaryExpression>(op_add, fast, chain[i]));
        }
        SCOPED_TRACE(to_string(*generic));
        context.set_locals({value("a")});
        const std::string generic_outcome = outcome_of([&] { return generic->evaluate(context); });
        context.set_locals({value("a")});
        EXPECT_EQ(outcome_of([&] { return fast->evaluate(context); }), generic_outcome);
    }
}

// A chain of "+" over strings joins them once: the one block of the result is all that stays
// allocated, however many operands the chain has (not one string per "+").
TEST(ScriptEvaluation, AStringChainMakesOneBlock) {
    std::vector<std::string> notes;
    test_context context(notes);
    for (const std::size_t operands : {3, 5, 8, 12}) {
        std::vector<value> parts;
        code_ptr chain;
        std::string expected;
        for (std::size_t i = 0; i < operands; ++i) {
            const std::string part(i % 3 + 1, static_cast<char>('a' + i));
            expected += part;
            parts.emplace_back(part);
            const code_ptr local =
                std::make_shared<const LocalVariable>(static_cast<std::int32_t>(i));
            chain = chain
                        ? specialise(std::make_shared<const BinaryExpression>(op_add, chain, local))
                        : local;
        }
        context.set_locals(std::move(parts));
        value joined;
        EXPECT_TRUE(testing::made_in_one_block(
            expected.size(), [&] { return chain->evaluate(context); }, joined))
            << "a chain of " << operands << " strings: a string per \"+\"?";
        ASSERT_NE(string_object::of(joined), nullptr);
        EXPECT_EQ(string_object::of(joined)->text(), expected);
    }
}

// A call of a built-in or of a method on a local standing as a statement drops its value at
// once: it must do what the generic call does, its arguments, side effects and errors alike.
TEST(ScriptEvaluation, CallsAsStatementsAgreeWithTheGenericOnes) {
    std::vector<std::string> notes;
    test_context context(notes);
    const auto local = [](std::int32_t slot) {
        return std::make_shared<const LocalVariable>(slot);
    };
    // Each count of arguments, the forms unrolled per count and those past them, of each kind
    // an argument is read as: a local, a constant, a local plus a constant, any other node, an
    // element.
    const std::vector<code_ptr> kinds = {
        local(1), std::make_shared<const Literal>(3),
        std::make_shared<const BinaryExpression>(op_add, local(1),
                                                 std::make_shared<const Literal>(1)),
        std::make_shared<const FuncCall>(testing::note_index, argument_list{{local(1)}, nullptr}),
        std::make_shared<const BinaryExpression>(op_index, local(0),
                                                 std::make_shared<const Literal>(0))};
    std::vector<std::vector<code_ptr>> argument_sets = {
        {}, {local(1)}, {std::make_shared<const Literal>(3), local(1)}};
    for (std::size_t count = 3; count <= 11; ++count) {
        std::vector<code_ptr> arguments;
        for (std::size_t i = 0; i < count; ++i)
            arguments.push_back(kinds[(i + count) % kinds.size()]);
        argument_sets.push_back(arguments);
    }
    const auto receivers = [] {
        return std::vector<value>{value(new list_object({value(1)})), 5, "s"};
    };
    // What the statement raised, the notes it made and the receiver afterwards.
    const auto effects = [&](const Code& statement) {
        notes.clear();
        const std::string outcome = outcome_of([&] {
            statement.execute(context);
            return value(0);
        });
        return outcome + " | " + joined(notes) + " | " + describe(context.locals[0]);
    };
    for (std::size_t r = 0; r < receivers().size(); ++r) {
        for (const std::vector<code_ptr>& arguments : argument_sets) {
            std::vector<std::pair<code_ptr, code_ptr>> pairs;
            const auto method = std::make_shared<const MethodCall>(local(0), qstring("append"),
                                                                   argument_list{arguments, {}});
            pairs.emplace_back(method, specialise(method));
            // The note built-in takes one argument at least.
            if (!arguments.empty()) {
                const auto function = std::make_shared<const FuncCall>(
                    testing::note_index, argument_list{arguments, {}});
                pairs.emplace_back(function, specialise(function));
            }
            for (const auto& [generic, fast] : pairs) {
                SCOPED_TRACE(to_string(*generic) + " on " + describe(receivers()[r]));
                // The generic node as a statement: evaluated, its value dropped.
                const MultiStatement generic_statement(
                    {generic, std::make_shared<const Literal>(0)});
                context.set_locals({receivers()[r], "a"});
                const std::string expected = effects(generic_statement);
                context.set_locals({receivers()[r], "a"});
                EXPECT_EQ(effects(*fast), expected);
            }
        }
    }
}

// A call of a built-in with any count of arguments: the values it is given, the order its
// arguments run in and the error of one that fails must be the generic call's, whatever kind each
// argument is read as. "again" runs a function that gives its arguments back as a list.
TEST(ScriptEvaluation, CallsOfEveryCountAgreeWithTheGenericOnes) {
    std::vector<std::string> notes;
    const auto local = [](std::int32_t slot) {
        return std::make_shared<const LocalVariable>(slot);
    };
    const auto noted = [](code_ptr node) {
        return std::make_shared<const FuncCall>(testing::note_index,
                                                argument_list{{std::move(node)}, nullptr});
    };
    // A local, a constant, a local plus a constant, a note of a local, an operation that fails
    // on an object, and elements of a local, within the list and past it.
    const auto element = [&](std::int32_t k) {
        return specialise(std::make_shared<const BinaryExpression>(
            op_index, local(0), std::make_shared<const Literal>(k)));
    };
    const std::vector<code_ptr> kinds = {
        local(1),
        std::make_shared<const Literal>(3),
        std::make_shared<const BinaryExpression>(op_add, local(1),
                                                 std::make_shared<const Literal>(1)),
        noted(local(0)),
        std::make_shared<const BinaryExpression>(op_subtract, local(0),
                                                 std::make_shared<const Literal>(0)),
        element(0),
        element(1)};
    for (std::size_t count = 0; count <= 12; ++count) {
        std::vector<code_ptr> parameters;
        for (std::size_t i = 0; i < count; ++i)
            parameters.push_back(local(static_cast<std::int32_t>(i)));
        const auto count32 = static_cast<std::int32_t>(count);
        const script_function gives_back{std::make_shared<const ReturnStatement>(
                                             std::make_shared<const ListExpression>(parameters)),
                                         count32, count32};
        test_context context(notes, &gives_back);
        // Each kind first, and alone where the call has one argument.
        for (std::size_t first = 0; first < kinds.size(); ++first) {
            std::vector<code_ptr> arguments;
            for (std::size_t i = 0; i < count; ++i)
                arguments.push_back(kinds[(first + i) % kinds.size()]);
            const auto generic = std::make_shared<const FuncCall>(
                testing::again_index, argument_list{arguments, nullptr});
            const code_ptr fast = specialise(generic);
            EXPECT_EQ(to_string(*fast), to_string(*generic));
            for (const value& a :
                 {value(5), value("sx"), value(new list_object({value(1), value("e")})),
                  value(new list_object({value(2)}))}) {
                for (const value& b : {value(-2), value("t")}) {
                    SCOPED_TRACE(to_string(*generic) + " with " + describe(a) + ", " + describe(b));
                    context.set_locals({a, b});
                    notes.clear();
                    const std::string expected =
                        outcome_of([&] { return generic->evaluate(context); });
                    const std::vector<std::string> expected_notes = notes;
                    notes.clear();
                    EXPECT_EQ(outcome_of([&] { return fast->evaluate(context); }), expected);
                    EXPECT_EQ(notes, expected_notes);
                    notes.clear();
                    EXPECT_EQ(outcome_of([&] {
                                  fast->execute(context);
                                  return value(0);
                              }),
                              expected.starts_with("error") ? expected : "0");
                    EXPECT_EQ(notes, expected_notes);
                }
            }
        }
    }
}

// Blocks and loops look for the return signal only after a statement that may raise it: a
// return anywhere in a block of any length, bare or under an "if" or a "for", still ends the
// function there, in the unrolled blocks and the longer ones alike. An "if" that returns
// whenever its condition holds (a guard) runs the rest of the block as its "else" when it does
// not: each placing is run with the condition, the function's argument, false and true.
TEST(ScriptEvaluation, AReturnEndsABlockOfAnyLength) {
    std::vector<std::string> notes;
    const auto noted = [](std::int32_t k) {
        return std::make_shared<const FuncCall>(
            testing::note_index, argument_list{{std::make_shared<const Literal>(k)}, nullptr});
    };
    const code_ptr one = std::make_shared<const Literal>(1);
    const code_ptr x = std::make_shared<const LocalVariable>(0);
    const code_ptr list = std::make_shared<const ListExpression>(std::vector<code_ptr>{one, one});
    const auto returned = [&](std::int32_t k) -> code_ptr {
        return std::make_shared<const ReturnStatement>(noted(k));
    };
    // The return statement of `k` as it stands in the block, and when it returns: whatever the
    // condition, when the condition holds, or never.
    enum class returning { always, when_it_holds, never };
    const struct {
        std::function<code_ptr(std::int32_t)> placed;
        returning when;
    } placings[] = {
        {returned, returning::always},
        {[&](std::int32_t k) {
             return specialise(std::make_shared<const IfStatement>(one, returned(k), nullptr));
         },
         returning::always},
        {[&](std::int32_t k) { return std::make_shared<const ForStatement>(0, list, returned(k)); },
         returning::always},
        // Guards: a return, a block that ends in one, an "if" whose branches both return.
        {[&](std::int32_t k) {
             return std::make_shared<const IfStatement>(x, returned(k), nullptr);
         },
         returning::when_it_holds},
        {[&](std::int32_t k) {
             return std::make_shared<const IfStatement>(
                 x, std::make_shared<const MultiStatement>(std::vector<code_ptr>{returned(k), one}),
                 nullptr);
         },
         returning::when_it_holds},
        {[&](std::int32_t k) {
             return std::make_shared<const IfStatement>(
                 x, std::make_shared<const IfStatement>(one, returned(k), returned(k)), nullptr);
         },
         returning::when_it_holds},
        // No guard: the return under it may not run. Under the same condition it runs whenever
        // the outer one holds, as a guard's would; under a condition of its own, false where
        // the outer one holds, it never runs and the block goes on after the outer "if".
        {[&](std::int32_t k) {
             return std::make_shared<const IfStatement>(
                 x, std::make_shared<const IfStatement>(x, returned(k), nullptr), nullptr);
         },
         returning::when_it_holds},
        {[&](std::int32_t k) {
             return std::make_shared<const IfStatement>(
                 x,
                 std::make_shared<const IfStatement>(
                     std::make_shared<const UnaryExpression>(op_not, x), returned(k), nullptr),
                 nullptr);
         },
         returning::never},
    };
    for (std::int32_t length = 1; length <= 12; ++length) {
        for (const auto& placing : placings) {
            for (std::int32_t at = 0; at <= length; ++at) {
                std::vector<code_ptr> statements;
                for (std::int32_t k = 0; k < length; ++k)
                    statements.push_back(k == at ? placing.placed(k) : noted(k));
                const auto generic = std::make_shared<const MultiStatement>(statements);
                const code_ptr fast = specialise(generic);
                SCOPED_TRACE(to_string(*generic));
                EXPECT_EQ(generic->may_return(), at < length);
                EXPECT_EQ(to_string(*fast), to_string(*generic));
                for (const std::int32_t condition : {0, 1}) {
                    const bool returns =
                        at < length && (placing.when == returning::always ||
                                        (placing.when == returning::when_it_holds && condition));
                    std::string expected_notes;
                    for (std::int32_t k = 0; k < length; ++k) {
                        if ((k < at || (k == at && returns) || (k > at && !returns)))
                            expected_notes +=
                                (expected_notes.empty() ? "" : " ") + std::to_string(k);
                    }
                    const value argument(condition);
                    for (const code_ptr& body : {code_ptr(generic), fast}) {
                        const script_function f{body, 1, 1};
                        test_context context(notes);
                        notes.clear();
                        EXPECT_EQ(outcome_of([&] {
                                      return f.run(context, {&argument, 1});
                                  }),
                                  returns ? std::to_string(at) : "0");
                        EXPECT_EQ(joined(notes), expected_notes)
                            << "other statements ran than a return there lets run";
                    }
                }
            }
        }
    }
}

TEST(ScriptEvaluation, FasterFormsAreUsedWhereTheyApply) {
    const symbol_table table(false);
    // The node the body's first statement returns, or the body itself.
    const auto returned = [&](const char* source) {
        const code_ptr body = function_of(source, table).body;
        const auto* r = dynamic_cast<const ReturnStatement*>(body.get());
        return r ? r->expression : body;
    };
    const struct {
        const char* source;
        const std::type_info& generic;
        bool faster;
    } cases[] = {
        {"return x + 1", typeid(BinaryExpression), true},
        {"return x < y", typeid(BinaryExpression), true},
        {"return abs(x) % 3", typeid(BinaryExpression), true},
        {"return x[1]", typeid(BinaryExpression), true},
        {"return x[y]", typeid(BinaryExpression), true},
        {"return x[y - 1] % 7", typeid(BinaryExpression), true},
        {"return x[abs(y)]", typeid(BinaryExpression), false},
        {"return abs(x)[1]", typeid(BinaryExpression), false},
        {"return abs(x)", typeid(FuncCall), true},
        {"return min(x, y)", typeid(FuncCall), true},
        {"return min(x, y, 3)", typeid(FuncCall), true},
        {"return min(x, y, 3, 4, 5, 6, 7, 8, 9, 10)", typeid(FuncCall), true},
        {"return min(*x)", typeid(FuncCall), false},
        {"x = 1\nreturn x", typeid(MultiStatement), true},
        {"x = 1; x = 2; x = 3; x = 4", typeid(MultiStatement), true},
        {"x = 1; x = 2; x = 3; x = 4; x = 5", typeid(MultiStatement), true},
        {"x = 1; x = 2; x = 3; x = 4; x = 5; x = 6; x = 7; x = 8; x = 9", typeid(MultiStatement),
         true},
        {"if x: return 1", typeid(IfStatement), true},
        {"if x > 0: return 1", typeid(IfStatement), true},
        {"if x == y: return 1", typeid(IfStatement), true},
        {"if x % 2: return 1", typeid(IfStatement), true},
        {"if x > y + 1: return 1", typeid(IfStatement), true},
        {"if (x + y) % 7 != 0: return 1", typeid(IfStatement), true},
        {"if x > abs(y): return 1", typeid(IfStatement), false},
        {"if x and y: return 1", typeid(IfStatement), true},
        {"if x < 1 or abs(y): return 1", typeid(IfStatement), true},
        {"x = y", typeid(LocalAssignment), true},
        {"x = 3", typeid(LocalAssignment), true},
        {"x = \"s\"", typeid(LocalAssignment), false},
        {"x = y + 1", typeid(LocalAssignment), true},
        {"x = (x + y) % 1000003", typeid(LocalAssignment), true},
        {"x = abs(y)", typeid(LocalAssignment), true},
        {"x = y.f(1)", typeid(LocalAssignment), true},
        {"x = [y]", typeid(LocalAssignment), false},
        {"return x.f()", typeid(MethodCall), true},
        {"return x.f(y, 1)", typeid(MethodCall), true},
        {"return x.f(y, 1, 2)", typeid(MethodCall), true},
        {"return x.f(y, 1, 2, 3, 4, 5, 6, 7, 8)", typeid(MethodCall), true},
        {"return x.f(*y)", typeid(MethodCall), false},
        {"return [].f(y)", typeid(MethodCall), false},
        {"return \"id\" + x + \"=\" + y", typeid(BinaryExpression), true},
        {"return x + abs(y) + 1", typeid(BinaryExpression), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        const code_ptr node = returned(c.source);
        const Code& made = *node;
        EXPECT_EQ(typeid(made) != c.generic, c.faster) << typeid(made).name();
    }
    // A block whose "if" returns whenever its condition holds runs the rest as its "else".
    const struct {
        const char* source;
        bool guarded;
    } blocks[] = {
        {"if x == 0: return y\nreturn x", true},
        {"y = 1\nif x: return y\ny = 2\nreturn y", true},
        {"if x:\n    y = 1\n    return y\ny = 2", true},
        {"if x:\n    if y: return 1\n    else: return 2\nreturn 3", true},
        {"if x: y = 1\nreturn y", false},
        {"if x:\n    if y: return 1\nreturn 3", false},
        {"if x: return 1\nelse: y = 2\nreturn y", false},
        {"y = 1\nif x: return y", false},
    };
    for (const auto& b : blocks) {
        const code_ptr body = function_of(b.source, table).body;
        const Code& made = *body;
        const std::string name = typeid(made).name();
        EXPECT_EQ(name.find("guarded") != std::string::npos, b.guarded) << b.source << ": " << name;
    }
    // Returns of a local, and of an operator over two nodes, are faster forms themselves.
    for (const char* source :
         {"return x", "return 1", "return abs(x) + abs(y)", "return 2 * abs(x)"}) {
        const code_ptr body = function_of(source, table).body;
        const Code& made = *body;
        EXPECT_NE(typeid(made), typeid(ReturnStatement)) << source;
    }
    // ... but not of one over a local or a constant, whose own faster form reads it in place.
    for (const char* source : {"return abs(x) + 1", "return abs(x) + y", "return x + abs(y)"}) {
        const code_ptr body = function_of(source, table).body;
        const auto* r = dynamic_cast<const ReturnStatement*>(body.get());
        ASSERT_NE(r, nullptr) << source;
        EXPECT_EQ(typeid(*r), typeid(ReturnStatement)) << source;
    }
}

}  // namespace
}  // namespace tarvine::corvel
