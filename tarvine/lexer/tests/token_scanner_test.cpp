/*
 * Lexes short texts and walks a token_scanner over the result, checking the values read, where the
 * scanner stands afterwards and what a failed read reports. Failures go through failure_of, which
 * turns a parse_error into plain fields that can be compared. The scanner state under test is a
 * position plus the logical lines opened by begin_line and closed by end_line; a line holds its
 * first token and the following ones that stand further right. Later tests split off parts as
 * scanners of their own and check both the part and the place where the outer scanner goes on.
 */
#include "tarvine/lexer/token_scanner.hpp"

#include "tarvine/core/error.hpp"
#include "tarvine/testing/expect_error.hpp"

#include <gtest/gtest.h>

#include <boost/exception/get_error_info.hpp>
#include <boost/exception/info.hpp>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace tarvine {
namespace {

// Hash and line comments are on, so "#" and "//" in a test text would drop the rest of that line.
// The name "s.txt" is what the failure checks expect back.
std::vector<token> tokens_of(const std::string& text) {
    return lex(text, qstring("s.txt"), {true, true, false});
}

// The error's details as values, so that a test can still look at them after the exception is
// gone. The defaults are also what failure_of returns when nothing was raised.
struct failure {
    std::string message;
    int line = 0;
    int column = 0;
    std::string file;
    std::string function;  // the raising operation, as the compiler names it
};

// Runs the operation, which must raise a parse_error, and returns what the error names.
failure failure_of(const std::function<void()>& operation) {
    // Catches parse_error alone; an exception of another type passes through and fails the test
    // that called.
    try {
        operation();
    } catch (const parse_error& e) {
        // The fallback is a null pointer, from which a std::string must not be built, so the
        // return below replaces it with an empty text.
        const char* function = testing::info_or<boost::throw_function>(e, nullptr);
        return {testing::info_or<error_description>(e, ""), testing::info_or<line_info>(e, 0),
                testing::info_or<column_info>(e, 0), testing::info_or<file_name_info>(e, ""),
                function ? function : ""};
    }
    // Records the failure without ending the test. The empty result then lets the caller's
    // comparisons run on.
    ADD_FAILURE() << "no parse_error";
    return {};
}

TEST(TokenScannerTest, LogicalLineTakesTokensFurtherRightWhateverThePhysicalLine) {
    const auto tokens = tokens_of("state idle\n    play\nstate");
    token_scanner s(tokens);
    // The line takes its column from "state", column 1. "play" at column 5 belongs to it although
    // it is on the next physical line; the second "state", at column 1 again, does not.
    s.begin_line();
    EXPECT_TRUE(s.at_keyword("state"));
    s.skip();
    EXPECT_EQ(s.expect_word(), qstring("idle"));
    EXPECT_FALSE(s.at_end_of_line());
    EXPECT_EQ(s.expect_word(), qstring("play"));
    EXPECT_TRUE(s.at_end_of_line());
    s.expect_end_of_line();
    const failure f = failure_of([&] { s.next(); });
    EXPECT_EQ(f.message, "At end of line");
    EXPECT_EQ(f.line, 3);
    EXPECT_EQ(f.column, 1);
    EXPECT_EQ(failure_of([&] { s.peek(); }).message, "Access past end of line");
    s.end_line();
    EXPECT_EQ(s.expect_word(), qstring("state"));
}

TEST(TokenScannerTest, BegunLineHoldsItsFirstTokenOnlyUntilAStep) {
    const auto tokens = tokens_of("a\nb\n  c");
    token_scanner s(tokens);
    s.skip();
    s.begin_line();  // at "b", column 1, as the outer tokens
    EXPECT_FALSE(s.at_end_of_line());
    s.skip();
    EXPECT_FALSE(s.at_end_of_line());  // "c" stands further right
    // A line inside the line begun at "b", now with the column of "c", which is 3.
    s.begin_line();
    s.skip();
    EXPECT_TRUE(s.at_end_of_line());
    // At the end of a line a typed read keeps its own message; "At end of line" comes from next.
    EXPECT_EQ(failure_of([&] { s.expect_word(); }).message, "expected word");
}

TEST(TokenScannerTest, LineBegunOutsideTheCurrentLineIsEmptyAtOnce) {
    const auto tokens = tokens_of("  a\nb");
    token_scanner s(tokens);
    s.begin_line();
    s.skip();
    ASSERT_TRUE(s.at_end_of_line());
    s.begin_line();  // "b" is outside: the inner line has nothing
    EXPECT_TRUE(s.at_end_of_line());
    // Two calls, one for each begin_line. Once both lines are closed no column limits the scanner,
    // and "b" can be read.
    s.end_line();
    s.end_line();
    EXPECT_EQ(s.expect_word(), qstring("b"));
}

TEST(TokenScannerTest, UnexpectedTokenAtEndOfLine) {
    const auto tokens = tokens_of("a b");
    token_scanner s(tokens);
    // No line was begun, so the whole token list counts as one and "b" is still inside it.
    s.skip();
    const failure f = failure_of([&] { s.expect_end_of_line(); });
    EXPECT_EQ(f.message, "Unexpected token at end of line");
    EXPECT_EQ(f.column, 3);
    EXPECT_EQ(f.file, "s.txt");
    // Every failure is raised from one place, which the logged error names. Some compilers write
    // "std::string &", others "std::string&".
    std::string function = f.function;
    if (const auto space = function.find(" &"); space != std::string::npos)
        function.erase(space, 1);
    EXPECT_EQ(function, "void tarvine::token_scanner::fail(const std::string&) const");
}

// The suffix is handed to expect_unsigned and must follow the digits within the same word; an
// empty one asks for none.
struct unsigned_case {
    std::string text;
    std::string suffix;
    std::uint64_t value;
    std::string error;  // empty when the read succeeds
};

TEST(TokenScannerTest, UnsignedNumbers) {
    // The unit letters multiply by 1024 and 1048576, and the product must fit 64 bits as well.
    // 17592186044416 is 2^44, so with "M" it gives 2^64, one too many, while 17592186044415M still
    // fits. 18014398509481984 is 2^54 and reaches 2^64 with "k". A leading zero does not change
    // the base: "010" is 10. Plus signs are tokens of their own and may repeat.
    const std::vector<unsigned_case> cases = {
        {"0x1a", "", 26, ""},
        {"0b101", "", 5, ""},
        {"0o10", "", 8, ""},
        {"0X10", "", 0, "Illegal numeric literal"},  // bases are lower case only
        {"010", "", 10, ""},
        {"12k", "", 12 * 1024, ""},
        {"3M", "", 3 * 1048576, ""},
        {"0x", "", 0, "Illegal numeric literal"},
        {"0b102", "", 0, "Illegal numeric literal"},
        {"12q", "", 0, "Illegal numeric literal"},
        {"12kk", "", 0, "Illegal numeric literal"},
        {"abc", "", 0, "expected number"},
        {"\"12\"", "", 0, "expected number"},
        {"+ 7", "", 7, ""},
        {"+ + 7", "", 7, ""},
        {"12px", "px", 12, ""},
        {"+ 12px", "px", 12, ""},
        {"0x1fpx", "px", 31, ""},
        {"12", "px", 0, "expected suffix px after number"},
        {"px", "px", 0, "expected number"},
        {"18446744073709551615", "", std::numeric_limits<std::uint64_t>::max(), ""},
        {"0xffffffffffffffff", "", std::numeric_limits<std::uint64_t>::max(), ""},
        {"18446744073709551616", "", 0, "Integer out of range."},
        {"0x10000000000000000", "", 0, "Integer out of range."},
        {"17592186044415M", "", 17592186044415ull * 1048576, ""},
        {"17592186044416M", "", 0, "Integer out of range."},
        {"18014398509481984k", "", 0, "Integer out of range."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // The extra word shows that a successful read takes the number with its signs and suffix,
        // and nothing beyond.
        const auto tokens = tokens_of(c.text + " next");
        token_scanner s(tokens);
        if (c.error.empty()) {
            EXPECT_EQ(s.expect_unsigned(c.suffix), c.value);
            EXPECT_EQ(s.expect_word(), qstring("next"));
        } else {
            const failure f = failure_of([&] { s.expect_unsigned(c.suffix); });
            EXPECT_EQ(f.message, c.error);
            EXPECT_EQ(s.peek().column, 1) << "a failed read does not move the scanner";
        }
    }
}

TEST(TokenScannerTest, SignedIntegers) {
    // 9223372036854775808 is 2^63, which fits with a minus and not without one. A number of 2^64
    // or more gets the same message as an unsigned read, with no mention of its sign. A second
    // minus is refused here, although expect_float accepts it.
    const struct {
        std::string text;
        std::int64_t value;
        std::string error;
    } cases[] = {
        {"- 9223372036854775808", std::numeric_limits<std::int64_t>::min(), ""},
        {"-9223372036854775807", -9223372036854775807, ""},
        {"9223372036854775807", std::numeric_limits<std::int64_t>::max(), ""},
        {"+ 5", 5, ""},
        {"- 0x10", -16, ""},
        {"9223372036854775808", 0, "Positive integer out of range."},
        {"- 9223372036854775809", 0, "Negative integer out of range."},
        {"- 18446744073709551616", 0, "Integer out of range."},
        {"- - 5", 0, "expected number"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto tokens = tokens_of(c.text);
        token_scanner s(tokens);
        if (c.error.empty())
            EXPECT_EQ(s.expect_integer(), c.value);
        else
            EXPECT_EQ(failure_of([&] { s.expect_integer(); }).message, c.error);
    }
}

TEST(TokenScannerTest, RangeErrorsComeAfterTheNumberAndFailedSignsStepBack) {
    {
        // The number is taken before its range is checked, so the error names the token after it:
        // 19 digits and a space put "x" at column 21. This differs from expect_unsigned, which
        // stays in front of a number that is out of range.
        const auto tokens = tokens_of("9223372036854775808 x");
        token_scanner s(tokens);
        EXPECT_EQ(failure_of([&] { s.expect_integer(); }).column, 21);  // names "x"
        EXPECT_EQ(s.expect_word(), qstring("x"));
    }
    {
        const auto tokens = tokens_of("- 9223372036854775809");
        token_scanner s(tokens);
        const failure f = failure_of([&] { s.expect_integer(); });
        EXPECT_EQ(f.column, 3);  // no token left: the end position is the last token's
        EXPECT_EQ(f.line, 1);
    }
    {
        // Here no number follows, so the sign is given back although the error points at "x".
        const auto tokens = tokens_of("- x");
        token_scanner s(tokens);
        EXPECT_EQ(failure_of([&] { s.expect_integer(); }).column, 3);
        EXPECT_EQ(s.peek().text, qstring("-"));
    }
    {
        // A sign at the line's own column is in the line again after the step back.
        const auto tokens = tokens_of("+\n  x");
        token_scanner s(tokens);
        s.begin_line();
        EXPECT_THROW(s.expect_unsigned(), parse_error);
        // Column 1 is not further right than the line's own column 1. The sign can be returned
        // here because stepping back also restores its standing as the line's first token.
        EXPECT_EQ(s.next().text, qstring("+"));
    }
}

// at_integer and at_float look past signs to the number, so they must put the scanner back
// themselves. The two accept different texts: "0x10" is an integer and no float, and "- - 1" is a
// float and no integer.
TEST(TokenScannerTest, ProbesNeverMove) {
    const struct {
        std::string text;
        bool integer;
        bool floating;
    } cases[] = {
        {"1.5", false, true}, {"- 3", true, true},   {"x", false, false},
        {"inf", false, true}, {"0x10", true, false}, {"- - 1", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto tokens = tokens_of(c.text);
        token_scanner s(tokens);
        EXPECT_EQ(s.at_integer(), c.integer);
        EXPECT_EQ(s.at_float(), c.floating);
        EXPECT_EQ(s.peek().column, 1);
    }
}

TEST(TokenScannerTest, Floats) {
    // The words for infinity and NaN are matched in any of the cases tried, such as "inf",
    // "Infinity" and "INF". Each minus flips the sign, so "- - 4" gives 4.
    const struct {
        std::string text;
        double value;
    } cases[] = {
        {"1e-5", 1e-5}, {"2.5", 2.5}, {"inf", HUGE_VAL}, {"- Infinity", -HUGE_VAL},
        {"- - 4", 4.0}, {"5.", 5.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto tokens = tokens_of(c.text);
        token_scanner s(tokens);
        EXPECT_EQ(s.expect_float(), c.value);
    }
    const auto nan_tokens = tokens_of("NaN INF");
    token_scanner n(nan_tokens);
    // A NaN compares unequal even to itself, so EXPECT_EQ could not check it.
    EXPECT_TRUE(std::isnan(n.expect_float()));
    EXPECT_EQ(n.expect_float(), HUGE_VAL);

    const auto zero = tokens_of("- 0");
    token_scanner z(zero);
    const double negative_zero = z.expect_float();
    EXPECT_EQ(negative_zero, 0.0);
    // The comparison above holds for both zeros, since -0.0 equals 0.0. The sign bit tells them
    // apart and shows that the minus was applied to a zero too.
    EXPECT_TRUE(std::signbit(negative_zero));

    const auto suffixed = tokens_of("2.5px 2.5");
    token_scanner p(suffixed);
    EXPECT_EQ(p.expect_float("px"), 2.5);
    EXPECT_EQ(failure_of([&] { p.expect_float("px"); }).message, "expected suffix px after number");
}

TEST(TokenScannerTest, UnconvertibleFloatNamesTheFollowingToken) {
    const auto tokens = tokens_of("1e x\n1x");
    token_scanner s(tokens);
    // "1e" is taken as a number word before the conversion fails, so the error names the next
    // token, "x" at column 4. Unlike a failed expect_unsigned, this read moves the scanner.
    const failure f = failure_of([&] { s.expect_float(); });
    EXPECT_EQ(f.message, "expected floating-point number");
    EXPECT_EQ(f.column, 4);
    EXPECT_EQ(s.expect_word(), qstring("x"));  // the word stays taken
    const failure at_end = failure_of([&] { s.expect_float(); });
    EXPECT_EQ(at_end.line, 2);  // no token left: the end position
    EXPECT_EQ(at_end.column, 1);
}

TEST(TokenScannerTest, KeywordsAndSymbolsMatchWholeInternedTexts) {
    const auto tokens = tokens_of(": :: x += \"x\"");
    token_scanner s(tokens);
    EXPECT_TRUE(s.at_symbol(":"));
    s.expect_symbol(":");
    // The lexer makes "::" one token and the whole text must match, so a single ":" does not match
    // its first half.
    EXPECT_FALSE(s.at_symbol(":"));
    EXPECT_EQ(failure_of([&] { s.expect_symbol(":"); }).message, "expected symbol ':'");
    s.expect_symbol("::");
    // at_symbol compares the text and accepts a word as well, whereas at_keyword turns down the
    // quoted "x" further on.
    EXPECT_TRUE(s.at_symbol("x"));
    EXPECT_TRUE(s.at_keyword("x"));
    EXPECT_EQ(failure_of([&] { s.expect_keyword("y"); }).message, "expected keyword 'y'");
    s.expect_keyword("x");
    EXPECT_FALSE(s.at_symbol("+"));
    EXPECT_EQ(s.next().text, qstring("+="));
    EXPECT_FALSE(s.at_keyword("x"));  // a string is no keyword
    // Failed reads of the wrong kind leave the string in place, which is why expect_string can
    // still take it at the end.
    EXPECT_EQ(failure_of([&] { s.expect_single_quote_string(); }).message,
              "expected single quote string");
    EXPECT_EQ(failure_of([&] { s.expect_resource(); }).message, "expected resource");
    EXPECT_EQ(s.expect_string(), qstring("x"));
}

TEST(TokenScannerTest, WordPaths) {
    const auto tokens = tokens_of("music/town/day x");
    token_scanner s(tokens);
    // The lexer splits the path into words and "/" symbols, and expect_word_path joins them again
    // while a "/" follows. "x" comes without one and is left for the next read, where a single
    // word is a path too.
    EXPECT_EQ(s.expect_word_path(), "music/town/day");
    EXPECT_EQ(s.expect_word_path(), "x");
    EXPECT_EQ(failure_of([&] { s.expect_word_path(); }).message, "expected word");
}

TEST(TokenScannerTest, EveryExpectationFailsAtTheEndPosition) {
    const auto tokens = tokens_of("a\n   b");
    token_scanner s(tokens);
    s.skip();
    s.skip();
    const std::vector<std::function<void()>> operations = {
        [&] { s.next(); },
        [&] { s.peek(); },
        [&] { s.expect_word(); },
        [&] { s.expect_string(); },
        [&] { s.expect_symbol("x"); },
        [&] { s.expect_keyword("x"); },
        [&] { s.expect_unsigned(); },
        [&] { s.expect_integer(); },
        [&] { s.expect_float(); },
        [&] { s.take_bracketed("(", ")"); },
    };
    for (const auto& operation : operations) {
        const failure f = failure_of(operation);
        EXPECT_EQ(f.line, 2);
        EXPECT_EQ(f.column, 4);
        EXPECT_EQ(f.file, "s.txt");
    }
    // Without any token there is no position to fall back on, so line and file keep their empty
    // values.
    const std::vector<token> none;
    token_scanner empty(none);
    const failure f = failure_of([&] { empty.expect_word(); });
    EXPECT_EQ(f.line, 0);
    EXPECT_EQ(f.file, "");
}

TEST(TokenScannerTest, RangeConstructorEndPositions) {
    const auto tokens = tokens_of("a b c");
    // With true the end position is read from the token at the end pointer, here "c" at column 5,
    // so a token must stand there. With false it is that of the last token in the range, "b" at
    // column 3, and an empty range has none.
    const token_scanner after(tokens.data(), tokens.data() + 2, true);
    EXPECT_EQ(after.end_position().column, 5);
    const token_scanner last(tokens.data(), tokens.data() + 2, false);
    EXPECT_EQ(last.end_position().column, 3);
    const token_scanner empty(tokens.data(), tokens.data(), false);
    EXPECT_EQ(empty.end_position().line, 0);
}

TEST(TokenScannerTest, TakeBracketedReturnsTheTokensBetweenMatchingBrackets) {
    const auto tokens = tokens_of("( a ( b ) c ) d");
    token_scanner s(tokens);
    // Inner pairs are counted, so the ")" at column 9 closes "( b" and the one at 13 ends the
    // part. That closing bracket is left out of the part but gives its end position, and the outer
    // scanner goes on behind it at "d".
    token_scanner inner = s.take_bracketed("(", ")");
    EXPECT_EQ(inner.end_position().column, 13);
    std::string seen;
    for (int i = 0; i < 5; ++i)
        seen += inner.next().text.str();
    EXPECT_EQ(seen, "a(b)c");
    EXPECT_TRUE(inner.at_end_of_line());
    EXPECT_EQ(s.expect_word(), qstring("d"));

    // The one ")" closes the inner bracket, so the outer one stays open up to the end of the
    // tokens.
    const auto open = tokens_of("( a ( b )");
    token_scanner unclosed(open);
    EXPECT_EQ(failure_of([&] { unclosed.take_bracketed("(", ")"); }).message,
              "expected symbol ')'");
}

TEST(TokenScannerTest, TakeLineAndTakeBlock) {
    const auto tokens = tokens_of("a\n  b\n  c\nd");
    token_scanner s(tokens);
    s.skip();
    token_scanner line = s.take_line();  // "b" only: "c" stands at the same column
    EXPECT_EQ(line.next().text, qstring("b"));
    EXPECT_TRUE(line.at_end_of_line());
    EXPECT_EQ(line.end_position().line, 3);  // the token after the part
    // A second scanner over the same tokens starts from the front, since each keeps a position of
    // its own.
    token_scanner rest(tokens);
    rest.skip();
    // The block's column is that of its first token, "b" at 3. Tokens at that column or further
    // right belong to it, so "c" is in and "d", at column 1, ends it.
    token_scanner block = rest.take_block();  // "b" and "c", not "d"
    EXPECT_EQ(block.next().text, qstring("b"));
    EXPECT_EQ(block.next().text, qstring("c"));
    EXPECT_TRUE(block.at_end_of_line());
    EXPECT_EQ(rest.next().text, qstring("d"));
    // All tokens are used up, so the part is empty and no token follows to give it a position.
    token_scanner at_end = rest.take_line();
    EXPECT_EQ(at_end.end_position().line, 0);
    EXPECT_TRUE(at_end.at_end_of_line());

    // Outside the current line nothing is taken and the part ends where the scanner stands.
    token_scanner outer(tokens);
    outer.begin_line();
    outer.skip();
    outer.skip();
    outer.skip();
    token_scanner none = outer.take_block();
    EXPECT_TRUE(none.at_end_of_line());
    EXPECT_EQ(none.end_position().line, 4);
    outer.end_line();
    EXPECT_EQ(outer.next().text, qstring("d"));
}

}  // namespace
}  // namespace tarvine
