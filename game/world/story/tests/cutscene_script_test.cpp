/*
 * Checks the cutscene text reader the way a command uses it: take a line, take its first word,
 * then read the arguments. The table of texts also compares the logged lines and the word that
 * follows, so a reader that stops short of the closing bracket or runs past it is noticed.
 */
#include "game/world/story/cutscene_script.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tarvine/testing/log_capture.hpp"

namespace tarvine::corvel {
namespace {

struct text_case {
    const char* name;
    const char* script;  // the text starts after the first word
    std::string text;
    std::vector<std::string> logged;
    std::optional<std::string> after;  // the next word once the text is read
};

TEST(CutsceneScript, ReadsBracketedTexts) {
    const std::vector<text_case> cases = {
        {"one line", "say [Hello there] next", "Hello there", {}, "next"},
        {"over lines", "say [one\ntwo] rest", "one\ntwo", {}, "rest"},
        {"escapes", "say [a\\nb\\\\c\\]d]", "a\nb\nc]d", {}, std::nullopt},
        {"unknown escape", "say [a\\qb]", "ab", {"Unrecognized escape code: '\\q'"}, std::nullopt},
        {"joined lines", "say [ab\\\ncd] x", "abcd", {}, "x"},
        {"unterminated", "say [ab\ncd", "ab\ncd", {"Unterminated string"}, std::nullopt},
        {"no bracket", "say xab\ncd] e", "ab\ncd", {"Expected '[' to start string"}, "e"},
        {"nothing",
         "say",
         "",
         {"Expected '[' to start string", "Unterminated string"},
         std::nullopt},
    };
    for (const text_case& c : cases) {
        // Made anew for each case, so that only the lines logged during this case are compared.
        log_capture log;
        cutscene_script script(c.script);
        ASSERT_TRUE(script.next_line());
        ASSERT_EQ(script.word(), "say");
        EXPECT_EQ(script.bracketed_text(), c.text) << c.name;
        EXPECT_EQ(log.texts(), c.logged) << c.name;
        // For "say xab\ncd] e" the x is consumed in place of the bracket, the text ends at the
        // bracket on the second line and "e" is left.
        EXPECT_EQ(script.word(), c.after) << c.name;
    }
}

// A colour switches the rest of its line to hexadecimal; a text that runs on to another line
// takes the reading back to decimal.
TEST(CutsceneScript, ReadsNumbersInTheLinesBase) {
    cutscene_script script("a 10 -7 x\nb ff [t] 10\nc ff [t\n] 10\nd 99999999999 10");
    ASSERT_TRUE(script.next_line());
    script.word();
    EXPECT_EQ(script.number(), 10);
    EXPECT_EQ(script.number(), -7);
    EXPECT_EQ(script.number(), std::nullopt);
    // Lines b and c both end in "10". In b the line is still hexadecimal, giving 16; in c the text
    // ran on to a new line, giving 10.
    for (const std::int32_t after_text : {16, 10}) {
        ASSERT_TRUE(script.next_line());
        script.word();
        script.read_hexadecimal();
        EXPECT_EQ(script.number(), 0xff);
        script.bracketed_text();
        EXPECT_EQ(script.number(), after_text);
    }
    ASSERT_TRUE(script.next_line());
    script.word();
    EXPECT_EQ(script.number(), std::nullopt) << "too big for 32 bits";
    EXPECT_FALSE(script.next_line());
    // The text is used up here, so line a can come back only if rewind resets the position.
    script.rewind();
    ASSERT_TRUE(script.next_line());
    EXPECT_EQ(script.word(), "a");
}

// Numbers past 32 bits, and those that fit 32 bits only unsigned, are unreadable rather than
// wrapped into other numbers.
TEST(CutsceneScript, NumbersOutsideThirtyTwoSignedBitsAreUnreadable) {
    // 4294967296 is stopped while its digits are counted, 3000000000 only by the signed range
    // check afterwards. The lowest value is written as a subtraction because 2147483648 alone does
    // not fit an int.
    const struct {
        const char* word;
        std::optional<std::int32_t> read;
    } cases[] = {
        {"2147483647", 2147483647},    {"-2147483648", -2147483647 - 1},
        {"2147483648", std::nullopt},  {"3000000000", std::nullopt},
        {"4294967296", std::nullopt},  {"-2147483649", std::nullopt},
        {"-3000000000", std::nullopt},
    };
    for (const auto& c : cases) {
        cutscene_script script(std::string("n ") + c.word);
        ASSERT_TRUE(script.next_line());
        script.word();
        EXPECT_EQ(script.number(), c.read) << c.word;
    }
}

}  // namespace
}  // namespace tarvine::corvel
