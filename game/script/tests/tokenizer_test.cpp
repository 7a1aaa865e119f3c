/*
 * Checks the tokens and the logged errors that tokenize_script makes from a text. Most tests go
 * through the local tokenize helper, which captures the log during the call and returns it with
 * the tokens; the expected tokens are written in the short form of brief, as
 * KIND[text]@line:column. The big table runs each text twice, with LF and with CRLF line ends. The
 * tests after it cover appending, the cap on logged errors, the refusal of huge texts, the memory
 * used for each byte of text, and the printed form of a token. Lexical errors are logged rather
 * than thrown, so tokens and log are compared side by side.
 */
#include "game/script/tokenizer.hpp"

#include <sys/mman.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "game/script/tests/script_test_support.hpp"
#include "tarvine/testing/allocation_tracker.hpp"
#include "tarvine/testing/log_capture.hpp"

namespace tarvine::corvel {
namespace {

using testing::brief;

// Builds the full log line for the file name "t", which tokenize passes for every text.
std::string lexer_error(int line, int column, const std::string& message) {
    return "Lexer error in file \"t\" at line " + std::to_string(line) + ", column " +
           std::to_string(column) + ": " + message;
}

struct tokenized {
    std::vector<token> tokens;
    std::vector<std::string> log;
};

tokenized tokenize(const std::string& text) {
    // Must exist before the call below, since errors go to the log while the text is read and are
    // not returned.
    log_capture capture;
    tokenized result;
    tokenize_script(text, result.tokens, "t");
    result.log = capture.texts();
    return result;
}

// Every line feed preceded by a carriage return.
std::string crlf_twin(const std::string& text) {
    // A carriage return already in the text stays as it is, so "a\rb\n" becomes "a\rb\r\n" and
    // keeps its lone one.
    std::string out;
    for (const char c : text) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

struct tokenizer_case {
    const char* name;
    std::string text;
    std::string tokens;  // brief forms
    std::vector<std::string> log;
};

// Each case also runs with CRLF line ends: the tokens and the log lines must not change.
TEST(ScriptTokenizer, CasesAndTheirCrlfTwins) {
    // A NEWLINE made by a line feed stands at the start of the next line; at the end of the text
    // it stands right after the last character. Blank and comment lines give no tokens, so a
    // DEDENT waits for the next line with content. In the indentation error case the widths open
    // are 0 and 4: a width of 2 closes the 4, matches nothing and is not pushed, so the next line
    // of width 2 opens an INDENT. Tab stops are four columns apart: after "ab" and a tab, c is at
    // column 5. An unterminated string leaves no STRING token.
    const tokenizer_case cases[] = {
        {"worked example",
         "a b:\n    c = -1\n\nd",
         "WORD[a]@1:1 WORD[b]@1:3 SYMBOL[:]@1:4 NEWLINE@2:1 INDENT@2:5 WORD[c]@2:5 "
         "SYMBOL[=]@2:7 SYMBOL[-]@2:9 WORD[1]@2:10 NEWLINE@3:1 DEDENT@4:1 WORD[d]@4:1 "
         "NEWLINE@4:2 EOF@4:2",
         {}},
        {"empty text", "", "EOF@1:1", {}},
        {"blank lines", "\n\n  \n", "EOF@4:1", {}},
        {"comment lines", "# a\n    # b\n#", "EOF@3:2", {}},
        {"no final line feed", "a", "WORD[a]@1:1 NEWLINE@1:2 EOF@1:2", {}},
        {"final line feed", "a\n", "WORD[a]@1:1 NEWLINE@2:1 EOF@2:1", {}},
        {"indented first line",
         "    a\n",
         "INDENT@1:5 WORD[a]@1:5 NEWLINE@2:1 DEDENT@2:1 EOF@2:1",
         {}},
        {"two levels back to zero",
         "a\n    b\n        c\nd\n",
         "WORD[a]@1:1 NEWLINE@2:1 INDENT@2:5 WORD[b]@2:5 NEWLINE@3:1 INDENT@3:9 WORD[c]@3:9 "
         "NEWLINE@4:1 DEDENT@4:1 DEDENT@4:1 WORD[d]@4:1 NEWLINE@5:1 EOF@5:1",
         {}},
        {"indentation error pushes no count",
         "a\n    b\n  c\n  d\n",
         "WORD[a]@1:1 NEWLINE@2:1 INDENT@2:5 WORD[b]@2:5 NEWLINE@3:1 DEDENT@3:3 WORD[c]@3:3 "
         "NEWLINE@4:1 INDENT@4:3 WORD[d]@4:3 NEWLINE@5:1 DEDENT@5:1 EOF@5:1",
         {lexer_error(3, 3, "Indentation error")}},
        {"blank and comment lines inside a block",
         "a\n    b\n\n  # c\n        \n    d\ne",
         "WORD[a]@1:1 NEWLINE@2:1 INDENT@2:5 WORD[b]@2:5 NEWLINE@3:1 WORD[d]@6:5 NEWLINE@7:1 "
         "DEDENT@7:1 WORD[e]@7:1 NEWLINE@7:2 EOF@7:2",
         {}},
        {"tab in the indentation",
         "a\n  \tb\n",
         "WORD[a]@1:1 NEWLINE@2:1 INDENT@2:3 WORD[b]@2:5 NEWLINE@3:1 DEDENT@3:1 EOF@3:1",
         {lexer_error(2, 3, "Unrecognized character: \t (0x09)")}},
        {"line of spaces and a tab",
         "a\n  \t\nb",
         "WORD[a]@1:1 NEWLINE@2:1 INDENT@2:3 NEWLINE@3:1 DEDENT@3:1 WORD[b]@3:1 NEWLINE@3:2 "
         "EOF@3:2",
         {lexer_error(2, 3, "Unrecognized character: \t (0x09)")}},
        {"tab between tokens moves to the next stop",
         "ab\tc",
         "WORD[ab]@1:1 WORD[c]@1:5 NEWLINE@1:6 EOF@1:6",
         {lexer_error(1, 3, "Unrecognized character: \t (0x09)")}},
        {"lone carriage return ends the position's line",
         "a\rb\n",
         "WORD[a]@1:1 WORD[b]@2:1 NEWLINE@3:1 EOF@3:1",
         {lexer_error(1, 2, "Unrecognized character: \r (0x0d)")}},
        {"brackets continue the line",
         "f(a,\n    b)\nc",
         "WORD[f]@1:1 SYMBOL[(]@1:2 WORD[a]@1:3 SYMBOL[,]@1:4 WORD[b]@2:5 SYMBOL[)]@2:6 "
         "NEWLINE@3:1 WORD[c]@3:1 NEWLINE@3:2 EOF@3:2",
         {}},
        {"comment inside brackets",
         "(a # x\n b)",
         "SYMBOL[(]@1:1 WORD[a]@1:2 WORD[b]@2:2 SYMBOL[)]@2:3 NEWLINE@2:4 EOF@2:4",
         {}},
        {"kinds of bracket are not matched",
         "(]",
         "SYMBOL[(]@1:1 SYMBOL[]]@1:2 NEWLINE@1:3 EOF@1:3",
         {}},
        {"backslash continues the line",
         "a \\\n  b\n",
         "WORD[a]@1:1 WORD[b]@2:3 NEWLINE@3:1 EOF@3:1",
         {}},
        {"backslash before a space",
         "a \\ b\n",
         "WORD[a]@1:1 WORD[b]@1:5 NEWLINE@2:1 EOF@2:1",
         {lexer_error(1, 4, "'\\' at position other than end of line")}},
        {"backslash at the end of the text",
         "a\\",
         "WORD[a]@1:1 NEWLINE@1:3 EOF@1:3",
         {lexer_error(1, 3, "'\\' at position other than end of line")}},
        {"backslash first on a line",
         "\\\na",
         "NEWLINE@2:1 WORD[a]@2:1 NEWLINE@2:2 EOF@2:2",
         {lexer_error(1, 1, "Unrecognized character: \\ (0x5c)")}},
        {"two-byte symbols",
         "x<=y x<y a!=b !a a===b =< &&",
         "WORD[x]@1:1 SYMBOL[<=]@1:2 WORD[y]@1:4 WORD[x]@1:6 SYMBOL[<]@1:7 WORD[y]@1:8 "
         "WORD[a]@1:10 SYMBOL[!=]@1:11 WORD[b]@1:13 SYMBOL[!]@1:15 WORD[a]@1:16 WORD[a]@1:18 "
         "SYMBOL[==]@1:19 SYMBOL[=]@1:21 WORD[b]@1:22 SYMBOL[=]@1:24 SYMBOL[<]@1:25 "
         "SYMBOL[&]@1:27 SYMBOL[&]@1:28 NEWLINE@1:29 EOF@1:29",
         {}},
        {"numbers are words",
         "-12 12ab $a1 @b_2 0x1F 1.5",
         "SYMBOL[-]@1:1 WORD[12]@1:2 WORD[12ab]@1:5 WORD[$a1]@1:10 WORD[@b_2]@1:14 "
         "WORD[0x1F]@1:19 WORD[1]@1:24 SYMBOL[.]@1:25 WORD[5]@1:26 NEWLINE@1:27 EOF@1:27",
         {}},
        {"string escapes",
         "\"a\nb\\n\\\"\\\\\\t\" c",
         "STRING[a\\nb\\n\"\\\\\\\\t]@1:1 WORD[c]@2:12 NEWLINE@2:13 EOF@2:13",
         {}},
        {"string continued after a backslash",
         "\"a\\\n  b\"",
         "STRING[a  b]@1:1 NEWLINE@2:5 EOF@2:5",
         {}},
        {"string keeps a comment sign and a lone carriage return",
         "\"#\r\" x",
         "STRING[#\\r]@1:1 WORD[x]@2:3 NEWLINE@2:4 EOF@2:4",
         {}},
        {"unterminated string",
         "x\n    \"ab",
         "WORD[x]@1:1 NEWLINE@2:1 INDENT@2:5 NEWLINE@2:8 DEDENT@2:8 EOF@2:8",
         {lexer_error(2, 8, "Unterminated string")}},
        {"unterminated string after a backslash",
         "\"a\\",
         "NEWLINE@1:4 EOF@1:4",
         {lexer_error(1, 4, "Unterminated string")}},
        {"closing bracket first on a line",
         ")\n",
         "SYMBOL[)]@1:1 NEWLINE@2:1 EOF@2:1",
         {lexer_error(1, 1, "Unmatched bracket")}},
        {"brackets open at the end",
         "(a\n",
         "SYMBOL[(]@1:1 WORD[a]@1:2 NEWLINE@2:1 EOF@2:1",
         {lexer_error(2, 1, "Unmatched bracket")}},
        {"comment right after a token", "a#b\n", "WORD[a]@1:1 NEWLINE@2:1 EOF@2:1", {}},
        {"single quote",
         "a'b",
         "WORD[a]@1:1 WORD[b]@1:3 NEWLINE@1:4 EOF@1:4",
         {lexer_error(1, 2, "Unrecognized character: ' (0x27)")}},
        // The log writes invalid UTF-8 as U+FFFD; the code is that of a signed byte.
        {"byte from 0x80",
         "a\xc3",
         "WORD[a]@1:1 NEWLINE@1:3 EOF@1:3",
         {lexer_error(1, 2, "Unrecognized character: \xef\xbf\xbd (0xffffffc3)")}},
        {"UTF-8 inside a string passes",
         "\"\xc3\xa9\"",
         "STRING[\xc3\xa9]@1:1 NEWLINE@1:5 EOF@1:5",
         {}},
    };
    for (const tokenizer_case& c : cases) {
        SCOPED_TRACE(c.name);
        const tokenized lf = tokenize(c.text);
        EXPECT_EQ(brief(lf.tokens), c.tokens);
        EXPECT_EQ(lf.log, c.log);
        // brief does not show the file name, so it is checked separately for each token.
        for (const token& t : lf.tokens)
            EXPECT_EQ(t.file_name(), "t");
        const tokenized crlf = tokenize(crlf_twin(c.text));
        // The carriage return of a pair must leave no trace: not reported as an unrecognized
        // character, as a lone one is, not kept in strings, and not taken for the character after
        // a backslash.
        EXPECT_EQ(crlf.tokens, lf.tokens);
        EXPECT_EQ(crlf.log, lf.log);
    }
}

// The fault CRLF text used to show: each blank line inside a block closed the block.
TEST(ScriptTokenizer, BlankCrlfLinesKeepTheBlockOpen) {
    const tokenized result = tokenize("if a:\r\n    b\r\n\r\n    c\r\n");
    EXPECT_EQ(brief(result.tokens),
              "WORD[if]@1:1 WORD[a]@1:4 SYMBOL[:]@1:5 NEWLINE@2:1 INDENT@2:5 WORD[b]@2:5 "
              "NEWLINE@3:1 WORD[c]@4:5 NEWLINE@5:1 DEDENT@5:1 EOF@5:1");
    EXPECT_TRUE(result.log.empty());
}

TEST(ScriptTokenizer, CrlfInsideAStringIsOneLineFeed) {
    // The first pair is kept in the string as one line feed; the second follows a backslash and
    // vanishes with it, which joins b and c. Both still count as lines, so d is at 3:4, while the
    // string keeps the position of its opening quote.
    const tokenized result = tokenize("\"a\r\nb\\\r\nc\" d");
    EXPECT_EQ(brief(result.tokens), "STRING[a\\nbc]@1:1 WORD[d]@3:4 NEWLINE@3:5 EOF@3:5");
}

TEST(ScriptTokenizer, AppendsToTheVectorGiven) {
    std::vector<token> tokens = testing::tokens_of("a");
    tokenize_script("b", tokens, "u");
    // The earlier tokens stay, their EOF included, so the vector now has an EOF in the middle.
    // Positions start again at 1:1 for the second text.
    EXPECT_EQ(brief(tokens), "WORD[a]@1:1 NEWLINE@1:2 EOF@1:2 WORD[b]@1:1 NEWLINE@1:2 EOF@1:2");
    EXPECT_EQ(tokens.back().file_name(), "u");
}

// A line of stray brackets is one error per byte: the log keeps the first hundred and a count.
TEST(ScriptTokenizer, ADamagedFileLogsAHundredErrorsAndACount) {
    const tokenized result = tokenize(std::string(1000, ')'));
    // A hundred errors and the line with the count. The assertion is fatal because the indices
    // below would otherwise reach past a shorter log.
    ASSERT_EQ(result.log.size(), 101u) << "every lexical error of the file was logged";
    EXPECT_EQ(result.log[0], lexer_error(1, 1, "Unmatched bracket"));
    EXPECT_EQ(result.log[99], lexer_error(1, 100, "Unmatched bracket"));
    EXPECT_EQ(result.log[100], "... and 900 more errors in t");
    // The cap applies to the log alone: all 1000 brackets still become symbols, and NEWLINE and
    // EOF follow.
    EXPECT_EQ(result.tokens.size(), 1002u);
}

// A text of 2 GiB or more is refused before a byte of it is read, so that no line, column or
// offset of its tokens can overflow. Reserved, never touched: the pages cost nothing.
TEST(ScriptTokenizer, ATextOfTwoGibibytesIsRefusedUnread) {
    // This is 2147483648, one more than a signed 32-bit int can hold. The shift is done in size_t
    // because the same shift in int would not fit.
    const std::size_t size = std::size_t{1} << 31;
    void* const pages =
        ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    // mmap reports failure as MAP_FAILED, which is not a null pointer.
    ASSERT_NE(pages, MAP_FAILED);
    log_capture capture;
    std::vector<token> tokens;
    tokenize_script(std::string_view(static_cast<const char*>(pages), size), tokens, "t");
    ::munmap(pages, size);
    EXPECT_EQ(capture.texts(), std::vector<std::string>{lexer_error(1, 1, "File too large")});
    // Even a refused text ends in an EOF token. Without it the vector would be empty, and a
    // token_stream cannot be built from that.
    ASSERT_EQ(tokens.size(), 1u) << "a text past the tokens' 32-bit positions was read";
    EXPECT_EQ(tokens[0].kind, token_kind::eof);
}

// Text as the game's data files hold it: commands, a handler, strings, numbers and comments.
const char tokenizer_sample[] =
    "# a toad of the cellar\n"
    "width 24\nheight 16\nhp 12\n"
    "state 0:\n    appearance toads 3 -2 0\n"
    "    on update:\n"
    "        if frame % 8 == 0 and horiz_player_dist() < 120:\n"
    "            speed = min(speed + 1, 4)\n"
    "            speak(\"Croak!\", 40)\n"
    "        $toad_hops = $toad_hops + 1  # counted for the shop\n";

// A token holds neither its file's name nor its text, and the vector is sized once: each byte of
// text costs a few dozen bytes at most, a line of one-byte tokens included (once 140), whatever
// the file's name. The bytes held at the peak are counted, with a wide margin.
TEST(ScriptTokenizer, TokensCostAFewDozenBytesForEachByteOfText) {
    struct memory_case {
        const char* name;
        std::string text;
        std::int64_t most_per_byte;
    };
    std::string script;
    // Whole samples are appended, so the text ends somewhat above a million bytes; the limit below
    // is therefore worked out from its real size.
    while (script.size() < 1'000'000)
        script += tokenizer_sample;
    // A line of one-byte symbols is the dense case, with one token for every byte: a million bytes
    // may hold 48 million at the peak. The brackets add an error for each byte on top of that.
    // Script text has many bytes to a token, hence the lower limit of 16.
    const memory_case cases[] = {
        {"a line of minus signs", std::string(1'000'000, '-'), 48},
        {"a line of closing brackets", std::string(1'000'000, ')'), 48},
        {"script text", script, 16},
    };
    for (const memory_case& c : cases) {
        log_capture log;
        std::vector<token> tokens;
        std::int64_t peak = 0;
        {
            // Opened after the log capture and the vector exist, so that only the tokenizing is
            // measured. The peak is copied out before the scope closes.
            const tarvine::testing::allocations::tracked_scope tracked;
            // A name this long does not fit inside a std::string object, so a copy of it in every
            // token would need a heap block each and show up in the peak.
            tokenize_script(c.text, tokens, "monsters/a_name_longer_than_a_short_string.txt");
            peak = tarvine::testing::allocations::peak_bytes;
        }
        // Made signed to match the peak, which keeps the comparison and the division below in one
        // type.
        const std::int64_t size = static_cast<std::int64_t>(c.text.size());
        // The limit is multiplied out instead of dividing the peak, as integer division would
        // round a small excess away.
        EXPECT_LE(peak, c.most_per_byte * size)
            << c.name << ": tokenizing held " << peak / size << " bytes for each byte of text";
        EXPECT_EQ(tokens.back().kind, token_kind::eof) << c.name;
    }
}

TEST(ScriptToken, PrintedForm) {
    EXPECT_EQ(to_string(token(token_kind::word, "speed", "missiles.txt", 7, 5)),
              "WORD ('speed') [File: 'missiles.txt' Line: 7 Column: 5]");
    EXPECT_EQ(to_string(token(token_kind::string, "a b", "f", 1, 2)),
              "STRING ('a b') [File: 'f' Line: 1 Column: 2]");
    // A DEDENT prints no text part, while words, strings and symbols show theirs in quotes.
    EXPECT_EQ(to_string(token(token_kind::dedent, "", "f", 3, 1)),
              "DEDENT [File: 'f' Line: 3 Column: 1]");
    // The value 7 is none of the named kinds and takes the fallback name. The token's text "x" is
    // left out, and the exact spelling is part of what is compared.
    EXPECT_EQ(to_string(token(static_cast<token_kind>(7), "x", "f", 1, 1)),
              "<unkown> [File: 'f' Line: 1 Column: 1]");
    // Gives only the start of a log line, file and position; the colon and the message are added
    // by whoever reports the error.
    EXPECT_EQ(lexer_error_message("items.txt", 4, 9),
              "Lexer error in file \"items.txt\" at line 4, column 9");
}

}  // namespace
}  // namespace tarvine::corvel
