/*
 * Runs short texts through the lexer and compares two results of each run: the tokens, flattened
 * by describe into one string, and the lines logged meanwhile. A log_capture has to exist before
 * lex is called, and each case makes its own, so that one case's lines do not show up in the next.
 * Two tables drive most of the checks, one for token shapes and single faults, one for the limit
 * on logged lines. The other tests take what does not fit a table of texts: exceptions, a text
 * given by pointer and length, a file on disk and the printed form of a token.
 */
#include "tarvine/lexer/lexer.hpp"

#include "tarvine/core/error.hpp"
#include "tarvine/fs/native_path.hpp"
#include "tarvine/fs/path.hpp"
#include "tarvine/testing/log_capture.hpp"
#include "tarvine/testing/temp_dir.hpp"

#include <gtest/gtest.h>
#include <utf8.h>

#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace tarvine {
namespace {

// The three values fill hash_comments, line_comments and brace_nesting by position. All are bool,
// so a field added in the middle of lexer_options would shift them without a compile error.
const lexer_options readers{true, true, false};  // what the engine's readers pass
const lexer_options bare{false, false, false};
const lexer_options nesting{true, true, true};

// One token as "KIND:text@line:column" with K = S(ymbol), W(ord), D(ouble-quoted),
// Q(single-quoted).
std::string describe(const std::vector<token>& tokens) {
    // Token texts go in unescaped. A colon symbol therefore gives "S::@1:15", and a string holding
    // a line feed puts that line feed into the result.
    std::string out;
    for (const token& t : tokens) {
        if (!out.empty())
            out += ' ';
        // The numeric value of the type picks the letter, so the letters must stand in the order
        // of the enumerators: WORD is 1 and gives W, END_OF_FILE is 5 and gives E. Reordering
        // token_type means reordering this literal.
        out += "SWDQRE"[static_cast<int>(t.type)];
        out += ':' + t.text.str() + '@' + std::to_string(t.line) + ':' + std::to_string(t.column);
    }
    return out;
}

// One run of the lexer with all it should produce. An empty log list is a check too: the run must
// then log nothing.
struct lex_case {
    const char* name;
    std::string text;
    lexer_options options;
    std::string tokens;
    // Errors are expected at level 4 and warnings at level 3.
    std::vector<log_capture::captured_line> log;  // level and text; the line itself is not compared
};

// The file name is fixed, so a text whose log is compared with this must be lexed under the name
// "t.txt".
std::string error_at(int line, int column, const std::string& tail) {
    return "Lexer error in file \"t.txt\" at line " + std::to_string(line) + ", column " +
           std::to_string(column) + ": " + tail;
}
std::string warning_at(int line, int column, const std::string& tail) {
    return "Lexer warning in file \"t.txt\" at line " + std::to_string(line) + ", column " +
           std::to_string(column) + ": " + tail;
}

std::vector<lex_case> lex_cases() {
    return {
        {"empty", "", readers, "", {}},
        {"blanks and comments only", "  \n# x\n// y\n/* z */\n", readers, "", {}},
        {"line and column", "a\n  b", readers, "W:a@1:1 W:b@2:3", {}},
        {"tab before a word",
         "\tword",
         readers,
         "W:word@1:5",
         {{4, error_at(1, 1, "Unrecognized character: \t (0x09)"), ""}}},
        {"tab stops of four",
         "ab\tc",
         readers,
         "W:ab@1:1 W:c@1:5",
         {{4, error_at(1, 3, "Unrecognized character: \t (0x09)"), ""}}},
        {"carriage returns reach the lexer",
         "a\r\nb\rc",
         readers,
         "W:a@1:1 W:b@2:1 W:c@3:1",
         {{4, error_at(1, 2, "Unrecognized character: \r (0x0d)"), ""},
          {4, error_at(2, 2, "Unrecognized character: \r (0x0d)"), ""}}},
        {"hash is a symbol without hash comments", "a # b", bare, "W:a@1:1 S:#@1:3 W:b@1:5", {}},
        {"hash comment", "a # b\nc", readers, "W:a@1:1 W:c@2:1", {}},
        {"block comment", "x /* a*b */ y", readers, "W:x@1:1 W:y@1:13", {}},
        {"block comment spans lines", "x /* a\nb */ y", readers, "W:x@1:1 W:y@2:6", {}},
        {"unterminated block comment ends quietly", "x /* a", readers, "W:x@1:1", {}},
        {"block comments whatever the options", "x/**/y", bare, "W:x@1:1 W:y@1:6", {}},
        {"division", "p / q", readers, "W:p@1:1 S:/@1:3 W:q@1:5", {}},
        {"line comment", "p // q", readers, "W:p@1:1", {}},
        {"two slashes without line comments",
         "p // q",
         bare,
         "W:p@1:1 S:/@1:3 S:/@1:4 W:q@1:6",
         {}},
        {"line continuation", "a\\\nb", readers, "W:a@1:1 W:b@2:1", {}},
        {"misplaced backslash",
         "a\\ b",
         readers,
         "W:a@1:1 W:b@1:4",
         {{4, error_at(1, 3, "'\\' at position other than end of line"), ""}}},
        {"backslash at the end",
         "a\\",
         readers,
         "W:a@1:1",
         {{4, error_at(1, 3, "'\\' at position other than end of line"), ""}}},
        {"escapes",
         "\"caf\\u00e9 \\X41\\x42 \\b\\f\\n\\r\\t\\/\\\\\"",
         readers,
         "D:caf\xC3\xA9 AB \b\f\n\r\t/\\@1:1",
         {}},
        {"\\x with no digits before the quote",
         "\"\\x\"",
         readers,
         std::string("D:") + '\0' + "@1:1",
         {}},
        {"hex digits stop at other bytes",
         "\"\\x4g\\U1F600!\"",
         readers,
         "D:\x04g\xF0\x9F\x98\x80!@1:1",
         {}},
        {"escaped line feed", "\"a\\\nb\" c", readers, "D:ab@1:1 W:c@2:4", {}},
        {"single quote escape", "'it\\'s'", readers, "Q:it's@1:1", {}},
        {"other quote keeps the backslash", "\"it\\'s\"", readers, "D:it\\'s@1:1", {}},
        {"unknown escape keeps both bytes", "\"\\q\"", readers, "D:\\q@1:1", {}},
        {"line feed inside a string",
         "x \"a\nb\" y",
         readers,
         "W:x@1:1 D:a\nb@1:3 W:y@2:4",
         {{3, warning_at(1, 3, "String with embedded line break"), ""}}},
        {"unterminated string",
         "a b \"cd",
         readers,
         "W:a@1:1 W:b@1:3",
         {{4, error_at(1, 5, "Unterminated string"), ""}}},
        {"unterminated after a backslash",
         "a 'cd\\",
         readers,
         "W:a@1:1",
         {{4, error_at(1, 3, "Unterminated string"), ""}}},
        {"brace nesting keeps the quote", "\"{\"}\"", nesting, "D:{\"}@1:1", {}},
        {"without brace nesting the quote closes",
         "\"{\"}\"",
         readers,
         "D:{@1:1 S:}@1:4",
         {{4, error_at(1, 5, "Unterminated string"), ""}}},
        {"bytes from 0x80 inside strings", "\"\xC3\xA9\"", readers, "D:\xC3\xA9@1:1", {}},
        {"doubling and assignment",
         ">>= <<= === ?? ~= ?= -> .. &&= !=",
         readers,
         "S:>>=@1:1 S:<<=@1:5 S:==@1:9 S:=@1:11 S:??@1:13 S:~@1:16 S:=@1:17 S:?@1:19 S:=@1:20 "
         "S:-@1:22 "
         "S:>@1:23 S:.@1:25 S:.@1:26 S:&&=@1:28 S:!=@1:32",
         {}},
        {"every symbol character",
         "@ $ ^ % | , ; : [ ] { } ( )",
         readers,
         "S:@@1:1 S:$@1:3 S:^@1:5 S:%@1:7 S:|@1:9 S:,@1:11 S:;@1:13 S::@1:15 S:[@1:17 S:]@1:19 "
         "S:{@1:21 "
         "S:}@1:23 S:(@1:25 S:)@1:27",
         {}},
        {"numbers",
         "12 3.25 0x1F 64k 1e-5 2.5e+3 1.2.3",
         readers,
         "W:12@1:1 W:3.25@1:4 W:0x1F@1:9 W:64k@1:14 W:1e-5@1:18 W:2.5e+3@1:23 W:1.2.3@1:30",
         {}},
        {"upper-case exponent splits", "1E-5", readers, "W:1E@1:1 S:-@1:3 W:5@1:4", {}},
        {"sign before a number is a symbol", "-5", readers, "S:-@1:1 W:5@1:2", {}},
        {"words end at a full stop", "a_1.b _x", readers, "W:a_1@1:1 S:.@1:4 W:b@1:5 W:_x@1:7", {}},
        {"backquote and DEL",
         "`\x7f",
         readers,
         "",
         {{4, error_at(1, 1, "Unrecognized character: ` (0x60)"), ""},
          {4, error_at(1, 2, "Unrecognized character: \x7f (0x7f)"), ""}}},
    };
}

TEST(LexerTest, Table) {
    for (const lex_case& c : lex_cases()) {
        SCOPED_TRACE(c.name);
        log_capture capture;
        const auto tokens = lex(c.text, qstring("t.txt"), c.options);
        EXPECT_EQ(describe(tokens), c.tokens);
        std::vector<log_capture::captured_line> log;
        // The third field is blanked on both sides, so that comparing whole captured_line values
        // comes down to level and text.
        for (auto line : capture.lines())
            log.push_back({line.level, line.text, ""});
        EXPECT_EQ(log, c.log);
        for (const token& t : tokens)
            EXPECT_EQ(t.file, qstring("t.txt"));
    }
}

// A damaged file's lines fill a page of the log, then one line counts the rest: errors and
// warnings each have their cap, so that neither hides the other. The cap is on the log alone:
// the tokens are those of an uncapped run.
struct capped_case {
    const char* name;
    std::string file;
    std::string text;
    std::string tokens;
    std::vector<std::pair<int, std::string>> log;  // level and text, printed readably
};

std::vector<capped_case> capped_cases() {
    // Builds the same message as error_at and warning_at, but with the file name and the kind as
    // parameters.
    const auto at = [](const std::string& file, const char* kind, int line, int column,
                       const std::string& tail) {
        return "Lexer " + std::string(kind) + " in file \"" + file + "\" at line " +
               std::to_string(line) + ", column " + std::to_string(column) + ": " + tail;
    };
    const std::string backquote = "Unrecognized character: ` (0x60)";
    std::vector<capped_case> cases;

    // The boundary itself: with exactly 100 errors nothing is held back, so no count line may
    // follow. The backquotes fill columns 1 to 100 and the space 101, which puts "w" at 102.
    capped_case exactly_a_page{"a hundred errors are all logged", "t.txt", "", "", {}};
    exactly_a_page.text.assign(100, '`');
    exactly_a_page.text += " w";
    exactly_a_page.tokens = "W:w@1:102";
    for (int column = 1; column <= 100; ++column)
        exactly_a_page.log.push_back({4, at("t.txt", "error", 1, column, backquote)});
    cases.push_back(exactly_a_page);

    // One error past the cap. The count line stands even for a single one, and an empty file name
    // is printed there as a pair of quotes, whereas "t.txt" appears bare.
    capped_case nameless{"a text without a name", "", std::string(101, '`'), "", {}};
    for (int column = 1; column <= 100; ++column)
        nameless.log.push_back({4, at("", "error", 1, column, backquote)});
    nameless.log.push_back({4, "... and 1 more errors in \"\""});
    cases.push_back(nameless);

    // Each line a stray byte, a misplaced backslash and a word; an unterminated string ends it.
    capped_case every_error{"errors of every kind", "t.txt", "", "", {}};
    // Each line gives two errors, the backquote at column 1 and the backslash at column 2,
    // reported at 3. The 60 lines make 120 and the open string one more, 121 in all. The first 50
    // lines use up the cap of 100, which leaves 21 to be counted. All 60 words are still expected
    // as tokens.
    for (int line = 1; line <= 60; ++line) {
        every_error.text += "`\\ w\n";
        every_error.tokens += (line > 1 ? " W:w@" : "W:w@") + std::to_string(line) + ":4";
        if (line <= 50) {
            every_error.log.push_back({4, at("t.txt", "error", line, 1, backquote)});
            every_error.log.push_back(
                {4, at("t.txt", "error", line, 3, "'\\' at position other than end of line")});
        }
    }
    // Logs an error but yields no token, so the expected tokens are left as they are.
    every_error.text += "\"open";
    every_error.log.push_back({4, "... and 21 more errors in t.txt"});
    cases.push_back(every_error);

    // Strings that hold a line break, each followed by a stray byte.
    capped_case warnings{"warnings have a cap of their own", "t.txt", "", "", {}};
    for (int i = 0; i < 150; ++i) {
        const int line = 2 * i + 1;
        warnings.text += "\"a\nb\"`\n";
        warnings.tokens += (i > 0 ? " D:a\nb@" : "D:a\nb@") + std::to_string(line) + ":1";
        if (i < 100) {
            warnings.log.push_back(
                {3, at("t.txt", "warning", line, 1, "String with embedded line break")});
            warnings.log.push_back({4, at("t.txt", "error", line + 1, 3, backquote)});
        }
    }
    // The counts come after the last ordinary line, errors before warnings; the order matters
    // because the lists are compared element by element.
    warnings.log.push_back({4, "... and 50 more errors in t.txt"});
    warnings.log.push_back({3, "... and 50 more warnings in t.txt"});
    cases.push_back(warnings);
    return cases;
}

TEST(LexerTest, AFilesLinesPastAHundredAreCounted) {
    for (const capped_case& c : capped_cases()) {
        SCOPED_TRACE(c.name);
        log_capture capture;
        const auto tokens = lex(c.text, qstring(c.file), readers);
        EXPECT_EQ(describe(tokens), c.tokens);
        std::vector<std::pair<int, std::string>> log;
        for (const auto& line : capture.lines())
            log.emplace_back(line.level, line.text);
        // Compared separately so that a missing cap is named in plain words beside the long list
        // difference.
        EXPECT_EQ(log.size(), c.log.size()) << "a damaged file's lines were not capped";
        EXPECT_EQ(log, c.log);
    }
}

// The log cleans bytes that are not UTF-8; the lexer must still name the byte by its code and go
// on.
TEST(LexerTest, ByteFrom0x80IsLoggedWithEightHexDigitsAndLexingGoesOn) {
    log_capture capture;
    std::vector<token> tokens;
    // The literal is split because "b" is a hexadecimal digit and would otherwise be read as part
    // of the escape. The assignment sits inside the macro so that the tokens can be checked
    // afterwards.
    ASSERT_NO_THROW(tokens = lex("a\xC3"
                                 "b",
                                 qstring("t.txt"), readers));
    EXPECT_EQ(describe(tokens), "W:a@1:1 W:b@1:3");
    const auto lines = capture.lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, 4);
    // The byte appears as U+FFFD, the replacement character, in the logged text. Its code has
    // eight digits because 0xC3 is widened as a negative signed value: -61 in 32 bits is
    // 0xffffffc3.
    EXPECT_EQ(lines[0].text, error_at(1, 2, "Unrecognized character: \xEF\xBF\xBD (0xffffffc3)"));
}

TEST(LexerTest, InvalidCodePointEscapesRaise) {
    // D800 and DFFF are the two ends of the surrogate range, and 00110000 is the first value above
    // U+10FFFF.
    for (const char* text : {"a \"\\uD800\"", "'\\U00110000'", "\"\\uDFFF\""}) {
        SCOPED_TRACE(text);
        EXPECT_THROW(lex(text, qstring("t.txt"), readers), utf8::invalid_code_point);
    }
}

TEST(LexerTest, TextNeedNotEndInNul) {
    const std::string text = "abc def";
    // The size cuts the text before a space, not before a NUL. That "def" is missing from the
    // tokens shows that the size decides where lexing ends.
    EXPECT_EQ(describe(lex(text.data(), 3, qstring("t.txt"), readers)), "W:abc@1:1");
}

// Files are read as text, so carriage returns never reach the lexer, and the tokens carry the
// path's text form.
TEST(LexerTest, LexFileReadsNormalisedText) {
    tarvine::testing::temp_dir dir;
    // The file starts with a UTF-8 byte order mark and has CRLF line ends. "tempo" at column 1 and
    // the empty log show that neither reaches the lexer.
    tarvine::testing::spill(dir / "song.txt", "\xEF\xBB\xBFtempo 120\r\n  loop\r\n");
    const fs::path file = fs::from_native(dir.path()) / "song.txt";
    log_capture capture;
    const auto tokens = lex_file(file, readers);
    EXPECT_EQ(describe(tokens), "W:tempo@1:1 W:120@1:7 W:loop@2:3");
    EXPECT_TRUE(capture.lines().empty());
    ASSERT_FALSE(tokens.empty());
    EXPECT_EQ(tokens[0].file.str(), file.to_string());
    EXPECT_THROW(lex_file(fs::from_native(dir.path()) / "missing.txt", readers), file_not_found);
}

TEST(LexerTest, Printer) {
    const qstring file("f.txt");
    // The last case casts 6, one past the last enumerator. The value is valid to hold because
    // token_type has a fixed underlying type, so the printer has to cope with it.
    const struct {
        token t;
        const char* printed;
    } cases[] = {
        {{token_type::SYMBOL, qstring("+="), file, 1, 2},
         "SYMBOL ('+=') [File: 'f.txt' Line: 1 Column: 2]"},
        {{token_type::WORD, qstring("w"), file, 3, 4},
         "WORD ('w') [File: 'f.txt' Line: 3 Column: 4]"},
        {{token_type::STRING, qstring("s"), file, 1, 1},
         "STRING ('s') [File: 'f.txt' Line: 1 Column: 1]"},
        {{token_type::SINGLE_QUOTE_STRING, qstring("q"), file, 1, 1},
         "<unkown> [File: 'f.txt' Line: 1 Column: 1]"},
        {{token_type::RESOURCE, qstring("r"), file, 1, 1},
         "RESOURCE ('r') [File: 'f.txt' Line: 1 Column: 1]"},
        {{token_type::END_OF_FILE, qstring(), file, 9, 1}, "EOF [File: 'f.txt' Line: 9 Column: 1]"},
        {{static_cast<token_type>(6), qstring("x"), file, 1, 1},
         "<unkown> [File: 'f.txt' Line: 1 Column: 1]"},
    };
    for (const auto& c : cases) {
        std::ostringstream out;
        out << c.t;
        EXPECT_EQ(out.str(), c.printed);
    }
}

}  // namespace
}  // namespace tarvine
