#include "game/ui/text_utils.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace tarvine::corvel {
namespace {

using lines = std::vector<std::string>;

TEST(SplitLines, BreaksAtLineFeedsSpacesOrHard) {
    const struct {
        std::string text;
        int max;
        lines expected;
    } cases[] = {
        {"", 5, {""}},
        {"\n", 5, {""}},
        {"abc\n", 5, {"abc"}},
        {"ab\n\ncd", 5, {"ab", "", "cd"}},
        {"abcdefghijk", 4, {"abcd", "efgh", "ijk"}},
        {"ab cd ef", 5, {"ab cd", "ef"}},
        {"ab cd", 4, {"ab", "cd"}},
        // The break is at the second space, and the first line ends before it.
        {"  ab", 3, {" ", "ab"}},
        // A space exactly max bytes on allows a full line; the spaces after a break go.
        {"abcde   fg", 5, {"abcde", "fg"}},
        // Spaces after a line feed stay.
        {"ab\n  cd", 5, {"ab", "  cd"}},
        // A line feed further than max bytes on does not end the line.
        {"abcdef\ngh", 3, {"abc", "def", "gh"}},
        {"ab cdefgh", 3, {"ab", "cde", "fgh"}},
        // Bytes are counted: the two-byte "\xc3\xb6" is cut in the middle.
        {"a\xc3\xb6"
         "b",
         2,
         {"a\xc3",
          "\xb6"
          "b"}},
        {"text ending in space ", 20, {"text ending in space"}},
        {"x", 1, {"x"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("\"" + c.text + "\" at " + std::to_string(c.max));
        EXPECT_EQ(split_lines(c.text, c.max), c.expected);
    }
}

TEST(SplitLines, MaximumBelowOneIsRefused) {
    for (const int max : {0, -1, -100})
        EXPECT_THROW(split_lines("some text", max), std::invalid_argument);
}

// Its time, linear in the length, is measured by bench/text.cpp.
TEST(SplitLines, LongTextWithoutBreaksIsCutHard) {
    const std::string text(1 << 20, 'x');
    const lines result = split_lines(text, 63);
    ASSERT_EQ(result.size(), (text.size() + 62) / 63);
    EXPECT_EQ(result.front(), std::string(63, 'x'));
    EXPECT_EQ(result.back().size(), text.size() % 63);
}

TEST(PrecomposeODiaeresis, OnlyTheFirstLowerCaseOneChanges) {
    EXPECT_EQ(precompose_o_diaeresis("Bo\xcc\x88se Wo\xcc\x88lfe"), "B\xc3\xb6se Wo\xcc\x88lfe");
    EXPECT_EQ(precompose_o_diaeresis("O\xcc\x88l"), "O\xcc\x88l");
    EXPECT_EQ(precompose_o_diaeresis("o\xcc"), "o\xcc");
    EXPECT_EQ(precompose_o_diaeresis(""), "");
}

TEST(NextCodePoint, IllFormedBytesComeOneByOne) {
    const struct {
        std::string text;
        std::vector<std::uint32_t> codes;
    } cases[] = {
        {"a\xc3\xb6", {'a', 0xf6}},
        {"\xe2\x82\xac", {0x20ac}},
        {"\xf0\x9f\x98\x80", {0x1f600}},
        {"\xc5\x81", {0x141}},
        // A lone continuation byte, a truncated sequence, an overlong form, a surrogate, a value
        // above U+10FFFF and bytes that never start a sequence.
        {"\x80x", {0x80, 'x'}},
        {"\xc3(", {0xc3, '('}},
        {"ab\xe2\x82", {'a', 'b', 0xe2, 0x82}},
        {"\xc0\xaf", {0xc0, 0xaf}},
        {"\xe0\x80\xaf", {0xe0, 0x80, 0xaf}},
        {"\xed\xa0\x80", {0xed, 0xa0, 0x80}},
        {"\xf4\x90\x80\x80", {0xf4, 0x90, 0x80, 0x80}},
        {"\xfe\xff", {0xfe, 0xff}},
    };
    for (const auto& c : cases) {
        std::vector<std::uint32_t> got;
        for (std::size_t i = 0; i < c.text.size();)
            got.push_back(next_code_point(c.text, i));
        EXPECT_EQ(got, c.codes) << c.text;
    }
}

}  // namespace
}  // namespace tarvine::corvel
