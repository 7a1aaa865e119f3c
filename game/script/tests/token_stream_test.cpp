/*
 * Drives token_stream over tokens made from short texts and checks, for each operation, its result
 * or error text and where the cursor stands afterwards. The main test is a table: text is
 * tokenized, some tokens are skipped, one operation runs, and both outcomes are compared. Later
 * tests build streams from pointers into a token vector, to reach ends that whole texts do not
 * produce, and read past the end of a block. A stream is a range with an end marker, a real token
 * that errors can name but that the stream does not consume.
 */
#include "game/script/token_stream.hpp"

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/script/parse_error.hpp"
#include "game/script/tests/script_test_support.hpp"
#include "tarvine/testing/log_capture.hpp"

namespace tarvine::corvel {
namespace {

using testing::brief;
using testing::tokens_of;

// The outcome of one operation: its result in a short form, or the error's text.
std::string token_stream_outcome_of(const std::function<std::string()>& operation) {
    // Only parse_error becomes text. Another exception leaves the helper and fails the test
    // instead of passing as an outcome.
    try {
        return operation();
    } catch (const parse_error& e) {
        return e.what();
    }
}

// At the end the current token is not printed, so a case states "end" there whatever token serves
// as the marker.
std::string where(const token_stream& s) {
    return s.at_end() ? "end" : brief(*s.current());
}

struct stream_case {
    const char* name;
    std::string text;
    int skip;  // tokens advanced over before the operation
    std::function<std::string(token_stream&)> operation;
    std::string outcome;
    std::string cursor_after;  // the brief form of the current token, or "end"
};

// Prints the tokens inside the block, then " | " and the block's end marker. The marker is shown
// apart because it belongs to the surrounding tokens: a DEDENT for an indented block, the first
// token of the next line for a one-line block.
std::string block_of(token_stream& s) {
    const token_stream block = s.take_block();
    return brief(block.current(), block.end_marker()) + " | " + brief(*block.end_marker());
}

std::string int_of(token_stream& s) {
    return std::to_string(s.parse_int());
}

TEST(ScriptTokenStream, OperationsErrorsAndCursor) {
    const auto word = [](token_stream& s) { return s.expect_word(); };
    const auto string = [](token_stream& s) { return s.expect_string(); };
    // The comma operator drops the result of the check and returns "ok", which gives every
    // operation the string result that stream_case asks for. A failed check throws before "ok" is
    // reached.
    const auto colon = [](token_stream& s) { return s.expect_symbol(":"), std::string("ok"); };
    const auto keyword_in = [](token_stream& s) {
        return s.expect_keyword("in"), std::string("ok");
    };
    const auto newline = [](token_stream& s) { return s.expect_newline(), std::string("ok"); };
    const auto indent = [](token_stream& s) { return s.expect_indent(), std::string("ok"); };
    const auto dedent = [](token_stream& s) { return s.expect_dedent(), std::string("ok"); };
    const auto skip = [](token_stream& s) { return s.skip_statement(), std::string("ok"); };
    // Empty text is a lone EOF at 1:1, so every check that fails on it starts its message this
    // way.
    const std::string eof_error = "Parse error on EOF [File: 't' Line: 1 Column: 1]: ";
    // A failed expect_ call leaves the cursor on the offending token. parse_int differs: once it
    // has taken a word, a bad number is reported at the token after it, so "0xFFFFFFFF x" blames x
    // at 1:12. After an indented block the closing DEDENT has been passed and d is current; after
    // a one-line block the marker c is itself current, as it starts the next statement. Numbers
    // must fit a signed 32-bit int: 2147483647 passes, 2147483648 fails. Hex stops at the first
    // non-digit, so 0x1fz gives 31, but a decimal must be digits throughout.
    const stream_case cases[] = {
        {"word", "a b", 0, word, "a", "WORD[b]@1:3"},
        {"no word", ": b", 0, word,
         "Parse error on SYMBOL (':') [File: 't' Line: 1 Column: 1]: expected word",
         "SYMBOL[:]@1:1"},
        {"string", "\"s\" b", 0, string, "s", "WORD[b]@1:5"},
        {"no string", "a", 0, string,
         "Parse error on WORD ('a') [File: 't' Line: 1 Column: 1]: expected string", "WORD[a]@1:1"},
        {"symbol", ": b", 0, colon, "ok", "WORD[b]@1:3"},
        {"other symbol", "; b", 0, colon,
         "Parse error on SYMBOL (';') [File: 't' Line: 1 Column: 1]: expected symbol ':'",
         "SYMBOL[;]@1:1"},
        {"keyword", "in b", 0, keyword_in, "ok", "WORD[b]@1:4"},
        {"other word", "on b", 0, keyword_in,
         "Parse error on WORD ('on') [File: 't' Line: 1 Column: 1]: expected keyword 'in'",
         "WORD[on]@1:1"},
        {"newline", "a\nb", 1, newline, "ok", "WORD[b]@2:1"},
        {"no newline", "a b", 1, newline,
         "Parse error on WORD ('b') [File: 't' Line: 1 Column: 3]: expected newline",
         "WORD[b]@1:3"},
        {"no indent", "a\nb", 2, indent,
         "Parse error on WORD ('b') [File: 't' Line: 2 Column: 1]: expected indent", "WORD[b]@2:1"},
        {"no dedent", "a\nb", 2, dedent,
         "Parse error on WORD ('b') [File: 't' Line: 2 Column: 1]: expected dedent", "WORD[b]@2:1"},
        // The end marker is never taken.
        {"word at the end", "", 0, word, eof_error + "expected word", "end"},
        {"string at the end", "", 0, string, eof_error + "expected string", "end"},
        {"symbol at the end", "", 0, colon, eof_error + "expected symbol ':'", "end"},
        {"keyword at the end", "", 0, keyword_in, eof_error + "expected keyword 'in'", "end"},
        {"newline at the end", "", 0, newline, eof_error + "expected newline", "end"},
        {"indent at the end", "", 0, indent, eof_error + "expected indent", "end"},
        {"dedent at the end", "", 0, dedent, eof_error + "expected dedent", "end"},
        {"block at the end", "", 0, block_of, eof_error + "block expected", "end"},
        // Blocks.
        {"indented block", "x:\n    a\n        b\n    c\nd", 2, block_of,
         "WORD[a]@2:5 NEWLINE@3:1 INDENT@3:9 WORD[b]@3:9 NEWLINE@4:1 DEDENT@4:5 WORD[c]@4:5 "
         "NEWLINE@5:1 | DEDENT@5:1",
         "WORD[d]@5:1"},
        {"one-line block", "a = b\nc", 0, block_of,
         "WORD[a]@1:1 SYMBOL[=]@1:3 WORD[b]@1:5 NEWLINE@2:1 | WORD[c]@2:1", "WORD[c]@2:1"},
        {"one-line block before the end", "a = b", 0, block_of,
         "WORD[a]@1:1 SYMBOL[=]@1:3 WORD[b]@1:5 NEWLINE@1:6 | EOF@1:6", "end"},
        {"newline without indent", "x\ny", 1, block_of,
         "Parse error on WORD ('y') [File: 't' Line: 2 Column: 1]: block expected", "WORD[y]@2:1"},
        // Recovery.
        {"skip statement and block", "a b\n    c\n    d\ne", 1, skip, "ok", "WORD[e]@4:1"},
        {"skip statement", "a b\ne", 1, skip, "ok", "WORD[e]@2:1"},
        {"skip a block from its indent", "x\n    a\n    b\nc", 2, skip, "ok", "WORD[c]@4:1"},
        {"skip at the end", "", 0, skip, "ok", "end"},
        {"skip the last line", "a b", 1, skip, "ok", "end"},
        // Integer literals; their own errors name the token after the word.
        {"minus five", "- 5", 0, int_of, "-5", "NEWLINE@1:4"},
        {"two minus signs", "- - 5", 0, int_of, "5", "NEWLINE@1:6"},
        {"hex", "0x10", 0, int_of, "16", "NEWLINE@1:5"},
        {"largest hex", "0x7fffffff", 0, int_of, "2147483647", "NEWLINE@1:11"},
        {"longest hex prefix", "0x1fz", 0, int_of, "31", "NEWLINE@1:6"},
        {"hex with leading zeros", "0x0000000000000001", 0, int_of, "1", "NEWLINE@1:19"},
        {"hex too large", "0xFFFFFFFF x", 0, int_of,
         "Parse error on WORD ('x') [File: 't' Line: 1 Column: 12]: Illegal hex literal",
         "WORD[x]@1:12"},
        {"hex without digits", "0xg", 0, int_of,
         "Parse error on NEWLINE [File: 't' Line: 1 Column: 4]: Illegal hex literal",
         "NEWLINE@1:4"},
        {"largest decimal", "2147483647", 0, int_of, "2147483647", "NEWLINE@1:11"},
        {"leading zeros", "007", 0, int_of, "7", "NEWLINE@1:4"},
        {"decimal too large", "2147483648", 0, int_of,
         "Parse error on NEWLINE [File: 't' Line: 1 Column: 11]: Expected numeric literal",
         "NEWLINE@1:11"},
        {"forty digits", "1234567890123456789012345678901234567890", 0, int_of,
         "Parse error on NEWLINE [File: 't' Line: 1 Column: 41]: Expected numeric literal",
         "NEWLINE@1:41"},
        {"upper-case X", "0X1F", 0, int_of,
         "Parse error on NEWLINE [File: 't' Line: 1 Column: 5]: Expected numeric literal",
         "NEWLINE@1:5"},
        {"prefix alone", "0x", 0, int_of,
         "Parse error on NEWLINE [File: 't' Line: 1 Column: 3]: Expected numeric literal",
         "NEWLINE@1:3"},
        {"digits and letters", "12ab", 0, int_of,
         "Parse error on NEWLINE [File: 't' Line: 1 Column: 5]: Expected numeric literal",
         "NEWLINE@1:5"},
        {"string instead of a number", "\"5\"", 0, int_of,
         "Parse error on STRING ('5') [File: 't' Line: 1 Column: 1]: expected word",
         "STRING[5]@1:1"},
    };
    for (const stream_case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own tokens and stream, so a cursor left behind by a failed operation
        // cannot reach the next case. The vector is named because the stream's tokens must outlive
        // the calls below.
        const std::vector<token> tokens = tokens_of(c.text);
        token_stream s(tokens);
        for (int i = 0; i < c.skip; ++i)
            s.advance();
        EXPECT_EQ(token_stream_outcome_of([&] { return c.operation(s); }), c.outcome);
        // Checked after errors too: recovery by skip_statement starts from wherever the failed
        // operation left the cursor.
        EXPECT_EQ(where(s), c.cursor_after);
    }
}

// Sequences the tokenizer does not make, cut out of its output: a range whose end marker comes
// before the block or the line is over.
TEST(ScriptTokenStream, BlockCutShortByTheEndMarker) {
    const std::vector<token> tokens = tokens_of("x\n    a\n");  // x NL INDENT a NL DEDENT EOF
    // The range holds NL INDENT a NL and has the DEDENT as its end marker. The block's closing
    // DEDENT is therefore out of reach, and the error names the marker at 3:1.
    token_stream unmatched(&tokens[1], &tokens[5]);
    EXPECT_EQ(token_stream_outcome_of([&] { return block_of(unmatched); }),
              "Parse error on DEDENT [File: 't' Line: 3 Column: 1]: indent unmatched by dedent");
    EXPECT_TRUE(unmatched.at_end());

    // Only x is inside the range and its NEWLINE is the marker, so the line never ends within the
    // stream.
    token_stream unterminated(&tokens[0], &tokens[1]);
    EXPECT_EQ(token_stream_outcome_of([&] { return block_of(unterminated); }),
              "Parse error on NEWLINE [File: 't' Line: 2 Column: 1]: unterminated line");
    EXPECT_TRUE(unterminated.at_end());

    // Here nothing follows the INDENT inside the range. The search for the DEDENT must stop at
    // once at the marker, the word a, and not run on into the tokens behind it.
    token_stream empty_block(&tokens[1], &tokens[3]);  // NL INDENT, then the end marker
    EXPECT_EQ(
        token_stream_outcome_of([&] { return block_of(empty_block); }),
        "Parse error on WORD ('a') [File: 't' Line: 2 Column: 5]: indent unmatched by dedent");
}

TEST(ScriptTokenStream, PeekAtTheEndWarnsAndGivesTheEndMarker) {
    const std::vector<token> tokens = tokens_of("x:\n    a\nb");
    token_stream s(tokens);
    s.advance();
    s.advance();
    // Two steps have passed x and the colon, so the NEWLINE is current, where an indented block
    // begins. The block holds a and a NEWLINE, which the next two steps use up.
    token_stream block = s.take_block();
    block.advance();
    block.advance();
    ASSERT_TRUE(block.at_end());
    // Capturing starts only now, so the log holds just what reading past the end writes.
    log_capture capture;
    EXPECT_EQ(brief(block.peek()), "DEDENT@3:1");
    EXPECT_EQ(capture.texts(),
              std::vector<std::string>{"Warning: Token 'DEDENT [File: 't' Line: 3 Column: 1]' "
                                       "beyond the end of token stream accessed."});
    // Unlike peek, these two test for the end quietly: they answer false, and the single warning
    // counted below is still the one from peek. Advancing at the end stays there and logs nothing
    // either.
    EXPECT_FALSE(block.peek_symbol(""));
    EXPECT_FALSE(block.peek_word(""));
    block.advance();
    EXPECT_TRUE(block.at_end());
    EXPECT_EQ(capture.texts().size(), 1u);
}

TEST(ScriptTokenStream, EmptyVectorHasNoEndMarker) {
    const std::vector<token> none;
    // The stream takes the vector's last token as its marker, so there must be one. The braces
    // matter: token_stream(none) as a statement would declare a variable called none and construct
    // nothing from the vector.
    EXPECT_THROW(token_stream{none}, std::invalid_argument);
}

TEST(ScriptParseError, CopiesShareOneText) {
    const parse_error original(token(token_kind::symbol, ":", "missiles.txt", 3, 14),
                               "expected newline");
    const parse_error copy = original;
    EXPECT_STREQ(original.what(),
                 "Parse error on SYMBOL (':') [File: 'missiles.txt' Line: 3 Column: 14]: "
                 "expected newline");
    // Compares the two pointers, not the characters: the copy must hand out the very same buffer.
    // EXPECT_STREQ here would also pass for a duplicated text.
    EXPECT_EQ(copy.what(), original.what());
    // An error made without a token has no position to print and goes straight to the message.
    EXPECT_STREQ(parse_error("no token").what(), "Parse error: no token");
}

}  // namespace
}  // namespace tarvine::corvel
