/*
 * Checks script values from the outside: operators, truth and text conversions, method calls,
 * attribute writes and reference counts. The operator tests are tables whose rows go through
 * run(), which turns a returned integer or a thrown exception into one value_outcome, so results
 * and error texts can stand side by side. call_error() does the same for method calls, but also
 * tells scripting errors from other exceptions. Small structs derived from object, local to their
 * tests, supply the receivers that the built-in lists and strings cannot.
 */
#include "game/script/value.hpp"

#include <climits>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/script/list_object.hpp"
#include "game/script/scripting_error.hpp"
#include "game/script/string_object.hpp"

namespace tarvine::corvel {
namespace {

// Each call makes a new list object, which matters where lists are compared: two calls with equal
// elements give values that are not equal. A row that needs the same list on both sides must copy
// one value instead.
value list_of(std::vector<value> elements) {
    return value(new list_object(std::move(elements)));
}

// The outcome of an operator: an integer result, or the text of the error it raised.
struct value_outcome {
    // Empty when the operator threw. An error row therefore cannot be met by an operator that
    // returns 0.
    std::optional<std::int32_t> result;
    std::string error;
};

// Takes a callable so that the operator runs inside the try block. Catching std::exception covers
// division errors, range errors and scripting errors alike, and only their text is kept. An object
// result is reported as a failure but does not stop the table.
value_outcome run(const std::function<value()>& f) {
    try {
        const value v = f();
        EXPECT_FALSE(v.is_object());
        return {v.integer, {}};
    } catch (const std::exception& e) {
        return {std::nullopt, e.what()};
    }
}

// One row of the operator table. The operands are full values, so the rows can write plain
// integers and string literals and let them convert.
struct binary_case {
    const char* name;
    binary_operator op;
    value left;
    value right;
    value_outcome expected;
};

TEST(ScriptValue, OperatorTable) {
    // One object for both operands of the "l" rows. It equals itself, while the two separate lists
    // of "[1] == [1]" do not, although their elements match.
    const value shared = list_of({value(1)});
    // The general error, shared by the rows whose operands have the wrong type and whose operator
    // gives no text of its own.
    const value_outcome err{std::nullopt, "Scripting error"};
    // Worked example for the first rows: -7 / 2 is -3.5, floored to -4 where C++ would truncate to
    // -3. The remainder must then be 1, since -4 * 2 + 1 = -7. Wrapping is modulo 2 to the 32nd,
    // so 65536 * 65536, exactly that number, leaves 0.
    const binary_case cases[] = {
        // Floored division and remainder: the remainder takes the divisor's sign.
        {"-7 / 2", op_divide, -7, 2, {-4, {}}},
        {"7 / -2", op_divide, 7, -2, {-4, {}}},
        {"-7 / -2", op_divide, -7, -2, {3, {}}},
        {"7 / 2", op_divide, 7, 2, {3, {}}},
        {"6 / -3", op_divide, 6, -3, {-2, {}}},
        {"-7 % 2", op_modulo, -7, 2, {1, {}}},
        {"7 % -2", op_modulo, 7, -2, {-1, {}}},
        {"-7 % -2", op_modulo, -7, -2, {-1, {}}},
        {"6 % -3", op_modulo, 6, -3, {0, {}}},
        {"5 / 0", op_divide, 5, 0, {std::nullopt, "Division by zero: 5 divided by 0"}},
        {"5 % 0", op_modulo, 5, 0, {std::nullopt, "Division by zero: 5 divided by 0"}},
        // The one quotient that overflows wraps instead of trapping.
        {"INT_MIN / -1", op_divide, INT_MIN, -1, {INT_MIN, {}}},
        {"INT_MIN % -1", op_modulo, INT_MIN, -1, {0, {}}},
        {"\"a\" / 1", op_divide, "a", 1, err},
        {"1 % \"a\"", op_modulo, 1, "a", err},
        // Wrap-around arithmetic.
        {"INT_MAX + 1", op_add, INT_MAX, 1, {INT_MIN, {}}},
        {"INT_MIN - 1", op_subtract, INT_MIN, 1, {INT_MAX, {}}},
        {"65536 * 65536", op_multiply, 65536, 65536, {0, {}}},
        {"INT_MIN * -1", op_multiply, INT_MIN, -1, {INT_MIN, {}}},
        {"-3 * 7", op_multiply, -3, 7, {-21, {}}},
        {"2 + 3", op_add, 2, 3, {5, {}}},
        {"1 + \"a\"", op_add, 1, "a", err},
        {"[] + 1", op_add, list_of({}), 1, {std::nullopt, "Addition not defined"}},
        {"\"ab\" + 1",
         op_add,
         "ab",
         1,
         {std::nullopt, "Addition between string and other not defined"}},
        {"\"a\" - 1", op_subtract, "a", 1, err},
        {"3 * []", op_multiply, 3, list_of({}), err},
        // Equality is decided by the left operand.
        {"\"5\" == 5", op_equal, "5", 5, {1, {}}},
        {"5 == \"5\"", op_equal, 5, "5", {0, {}}},
        {"\"[1]\" == [1]", op_equal, "[1]", list_of({1}), {1, {}}},
        {"[1] == [1]", op_equal, list_of({1}), list_of({1}), {0, {}}},
        {"[1] != [1]", op_not_equal, list_of({1}), list_of({1}), {1, {}}},
        {"l == l", op_equal, shared, shared, {1, {}}},
        {"3 == 3", op_equal, 3, 3, {1, {}}},
        {"3 != 4", op_not_equal, 3, 4, {1, {}}},
        // Ordering compares integers only; <= and >= fall back to equality.
        {"1 < 2", op_less, 1, 2, {1, {}}},
        {"\"a\" < \"b\"", op_less, "a", "b", {0, {}}},
        {"\"b\" < \"a\"", op_less, "b", "a", {0, {}}},
        {"2 > 1", op_greater, 2, 1, {1, {}}},
        {"l > 1", op_greater, shared, 1, {0, {}}},
        {"\"a\" <= \"a\"", op_less_equal, "a", "a", {1, {}}},
        {"3 <= \"3\"", op_less_equal, 3, "3", {0, {}}},
        {"\"3\" >= 3", op_greater_equal, "3", 3, {1, {}}},
        {"l <= l", op_less_equal, shared, shared, {1, {}}},
        {"l >= l", op_greater_equal, shared, shared, {1, {}}},
        {"2 <= 2", op_less_equal, 2, 2, {1, {}}},
        {"1 >= 2", op_greater_equal, 1, 2, {0, {}}},
        // Indexing.
        {"[10, 20][1]", op_index, list_of({10, 20}), 1, {20, {}}},
        {"[10, 20][2]", op_index, list_of({10, 20}), 2, {std::nullopt, "vector::at out of range"}},
        {"[10, 20][-1]",
         op_index,
         list_of({10, 20}),
         -1,
         {std::nullopt, "vector::at out of range"}},
        {"[10][[]]",
         op_index,
         list_of({10}),
         list_of({}),
         {std::nullopt, "object not convertible to int"}},
        {"5[0]", op_index, 5, 0, err},
        {"\"ab\"[0]", op_index, "ab", 0, {std::nullopt, "Not a sequence"}},
    };
    for (const binary_case& c : cases) {
        // Copied before the call so that the last check can show the operator left its operand
        // alone. A copied list value refers to the same list, so for lists the check asks whether
        // the operand still names that object.
        const value left_before = c.left;
        // The call is wrapped in a lambda because a throw must happen inside run(), not while its
        // argument is being built.
        const value_outcome got = run([&] { return c.op(c.left, c.right); });
        // Result and error are both compared, so a row that throws unexpectedly also prints the
        // text it threw. These checks do not end the test, and the remaining rows still run.
        EXPECT_EQ(got.result, c.expected.result) << c.name;
        EXPECT_EQ(got.error, c.expected.error) << c.name;
        EXPECT_TRUE(c.left == left_before) << c.name << ": the operand changed";
    }
}

// Only the integer 0 is false, so "not" gives 0 for an object, even a list without elements.
// Negation wraps like the other arithmetic: the positive counterpart of INT_MIN does not fit in 32
// bits, which leaves INT_MIN itself.
TEST(ScriptValue, UnaryOperators) {
    struct unary_case {
        const char* name;
        unary_operator op;
        value operand;
        value_outcome expected;
    };
    const unary_case cases[] = {
        {"not 0", op_not, 0, {1, {}}},
        {"not 5", op_not, 5, {0, {}}},
        {"not []", op_not, list_of({}), {0, {}}},
        {"not \"\"", op_not, "", {0, {}}},
        {"-5", op_negate, 5, {-5, {}}},
        {"-INT_MIN", op_negate, INT_MIN, {INT_MIN, {}}},
        {"-\"a\"", op_negate, "a", {std::nullopt, "Scripting error"}},
    };
    for (const unary_case& c : cases) {
        const value_outcome got = run([&] { return c.op(c.operand); });
        EXPECT_EQ(got.result, c.expected.result) << c.name;
        EXPECT_EQ(got.error, c.expected.error) << c.name;
    }
}

// Truth follows the same rule as op_not: any integer but 0 is true, negative ones included, and so
// is an empty list.
TEST(ScriptValue, TruthConversionsAndText) {
    EXPECT_FALSE(static_cast<bool>(value()));
    EXPECT_TRUE(static_cast<bool>(value(-1)));
    EXPECT_TRUE(static_cast<bool>(list_of({})));
    EXPECT_TRUE(static_cast<bool>(value("")));
    // Written as a subtraction because 2147483648 does not fit in a 32-bit int, so the smallest
    // integer cannot be spelled as a negated int literal.
    EXPECT_EQ(value(-2147483647 - 1).to_string(), "-2147483648");
    EXPECT_EQ(value(42).to_int(), 42);
    try {
        (void)list_of({}).to_int();
        // Reached only if the conversion returned. Another exception type would pass the handler
        // below and fail the test as well.
        FAIL() << "a list converted to an integer";
    } catch (const scripting_error& e) {
        EXPECT_STREQ(e.what(), "object not convertible to int");
    }
}

// The error text of a call, and whether it came through as a scripting_error.
std::string call_error(const value& receiver, const char* method, std::vector<value> args = {}) {
    try {
        receiver.call_method(qstring(method), args);
    } catch (const scripting_error& e) {
        return e.what();
    } catch (const std::exception& e) {
        // Handlers are tried in order, so scripting errors never get here. The prefix keeps an
        // exception of another type from passing for a scripting error with the same text.
        return std::string("not a scripting error: ") + e.what();
    }
    // Returned when the call succeeds, so an expected error that does not come shows up as a text
    // mismatch.
    return "no error";
}

// Errors from an object receiver start with "receiver.method: ", using the receiver's own text. An
// integer has no methods to look up and gives the general error without that prefix.
TEST(ScriptValue, MethodCallsAndAttributeWritesReportTheirReceiver) {
    EXPECT_EQ(call_error(list_of({1}), "foo"), "[1].foo: Cannot call method: foo on [1]");
    EXPECT_EQ(call_error(value("ab"), "length"), "ab.length: Cannot call method: length on ab");
    EXPECT_EQ(call_error(value(5), "length"), "Scripting error");
    // A logic error of the method is not wrapped.
    struct throws_logic : object {
        value call_method(const qstring&, std::span<const value>) override {
            throw std::out_of_range("vector::at out of range");
        }
    };
    EXPECT_EQ(call_error(value(new throws_logic), "x"),
              "not a scripting error: vector::at out of range");

    // Forwards each call to another value, so that one error passes through two calls of
    // value::call_method. Its fixed text makes the outer prefix easy to tell from the inner one.
    struct nested : object {
        value inner;
        value call_method(const qstring& name, std::span<const value> args) override {
            return inner.call_method(name, args);
        }
        std::string to_string() const override { return "outer"; }
    };
    // Kept as a raw pointer just long enough to set inner. The temporary value(n) below takes the
    // object over, so n must not be used after that statement.
    auto* n = new nested;
    n->inner = list_of({});
    // Each level puts its own prefix in front as the error travels outwards: first "[].foo: " for
    // the list, then "outer.foo: " for the object around it.
    EXPECT_EQ(call_error(value(n), "foo"), "outer.foo: [].foo: Cannot call method: foo on []");

    // Numbers and objects refuse the write with different texts, so both kinds are tried.
    try {
        value(5).set_attribute(qstring("x"), 1);
        FAIL();
    } catch (const scripting_error& e) {
        EXPECT_STREQ(e.what(), "Cannot set attribute of number");
    }
    try {
        list_of({}).set_attribute(qstring("x"), 1);
        FAIL();
    } catch (const scripting_error& e) {
        EXPECT_STREQ(e.what(), "Cannot set attribute");
    }
}

TEST(ScriptValue, DefaultTextNamesTheClass) {
    struct plain : object {};
    const value v(new plain);
    // rfind with position 0 can match only at the very start, which makes this a test of the
    // prefix. Together with the next check it leaves open what stands between the prefix and the
    // class name.
    EXPECT_EQ(v.to_string().rfind("<object of class ", 0), 0u) << v.to_string();
    EXPECT_NE(v.to_string().find("plain>"), std::string::npos) << v.to_string();
    EXPECT_TRUE(v == v);
    // An object without an equality of its own equals only itself, even beside another of the same
    // class.
    EXPECT_FALSE(v == value(new plain));
}

TEST(ScriptValue, CountedReferencesDeleteAtZero) {
    // Counts destructions in a variable of the test. That variable is declared outside the inner
    // block because it must outlive the object.
    struct counted : object {
        explicit counted(int& d) : deleted(d) {}
        ~counted() override { ++deleted; }
        int& deleted;
    };
    int deleted = 0;
    {
        object_ref a(new counted(deleted));
        EXPECT_EQ(a->reference_count(), 1);
        {
            // A value made from the reference shares the object and raises the count to 2. Leaving
            // this block must bring it back to 1.
            const value copy(a);
            EXPECT_EQ(a->reference_count(), 2);
        }
        const object_ref& itself = a;
        // Releasing the old object before taking the new one would drop the count from 1 to 0 here
        // and delete the object in the middle of the assignment.
        a = itself;  // assigning the held object changes nothing
        EXPECT_EQ(a->reference_count(), 1);
    }
    // 0 would mean a leak and 2 a double delete.
    EXPECT_EQ(deleted, 1);
}

}  // namespace
}  // namespace tarvine::corvel
