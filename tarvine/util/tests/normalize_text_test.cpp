/*
 * Checks the conversion of raw file text to UTF-8 with LF line ends. A leading byte order mark
 * selects UTF-8 or either UTF-16 byte order and is dropped, then CR LF and lone CR each become one
 * LF. Broken UTF-16 throws, while broken UTF-8 is kept and logged once with an excerpt.
 */
#include "tarvine/util/normalize_text.hpp"

#include "tarvine/testing/log_capture.hpp"

#include <gtest/gtest.h>
#include <utf8.h>

namespace tarvine {
namespace {

struct normalize_case {
    const char* name;
    std::string input;
    std::string expected;
};

// Inputs with zero bytes carry an explicit length, since a plain literal would end at the first
// zero. In "CR CR LF" the first CR stands alone and the rest is a pair, giving two line ends.
const normalize_case valid_cases[] = {
    {"empty", "", ""},
    {"utf-8 mark alone", "\xEF\xBB\xBF", ""},
    {"utf-8 mark removed once", "\xEF\xBB\xBF\xEF\xBB\xBF", "\xEF\xBB\xBF"},
    {"utf-8 mark and CR LF", "\xEF\xBB\xBFx\r\n", "x\n"},
    {"little-endian mark alone", "\xFF\xFE", ""},
    {"big-endian mark alone", "\xFE\xFF", ""},
    {"little-endian mark and one byte", "\xFF\xFE\x41", ""},
    {"big-endian mark and one byte", {"\xFE\xFF\x00", 3}, ""},
    {"little-endian", {"\xFF\xFE\x41\x00\x42\x00", 6}, "AB"},
    {"big-endian", {"\xFE\xFF\x00\x41\x00\x42", 6}, "AB"},
    {"odd last byte ignored", {"\xFF\xFE\x41\x00\x42", 5}, "A"},
    {"surrogate pair", {"\xFF\xFE\x3D\xD8\x00\xDE", 6}, "\xF0\x9F\x98\x80"},
    {"utf-16 line ends",
     {"\xFF\xFE"
      "A\x00\r\x00\n\x00"
      "B\x00\r\x00",
      12},
     "A\nB\n"},
    {"CR LF and CR", "a\r\nb\rc\n", "a\nb\nc\n"},
    {"CR CR LF", "\r\r\n", "\n\n"},
    {"CR at end", "a\r", "a\n"},
    {"LF CR", "\n\r", "\n\n"},
    {"no mark, no CR", "plain \xC3\xA9t\xC3\xA9\n", "plain \xC3\xA9t\xC3\xA9\n"},
};

TEST(NormalizeText, MarksAndLineEnds) {
    log_capture log;
    for (const auto& c : valid_cases)
        EXPECT_EQ(c.expected, normalize_text(c.input)) << c.name;
    EXPECT_TRUE(log.texts().empty());
}

TEST(NormalizeText, BrokenUtf16Raises) {
    // The three faults are a lead surrogate followed by "A", a trail surrogate alone and a lead
    // surrogate at the end.
    EXPECT_THROW(normalize_text({"\xFF\xFE\x00\xD8\x41\x00", 6}), utf8::invalid_utf16);
    EXPECT_THROW(normalize_text({"\xFE\xFF\xDC\x00", 4}), utf8::invalid_utf16);
    EXPECT_THROW(normalize_text({"\xFF\xFE\x41\x00\x00\xD8", 6}), utf8::invalid_utf16);
}

// Invalid UTF-8 passes through; the report shows an escaped, bounded excerpt around the fault.
TEST(NormalizeText, InvalidUtf8IsReportedAndKept) {
    const std::string x32(32, 'x');
    const std::string e16 = [] {
        std::string s;
        for (int i = 0; i < 16; ++i)
            s += "\xC3\xA9";
        return s;
    }();
    // The excerpt takes 32 bytes before the fault and 32 from it on, hence two escaped bytes and
    // 30 of 'y'. In the last case 32 bytes back from \xFF is the middle of a two-byte character,
    // so the excerpt starts one byte earlier. Line ends appear as in the input, before conversion.
    const struct {
        const char* name;
        std::string input;
        std::string expected;
        std::string report;
    } cases[] = {
        {"lone FF", "a\xFF\r\nb", "a\xFF\nb", "Invalid utf8: a\\xff\\x0d\\x0ab"},
        {"surrogate code point", "\xED\xA0\x80", "\xED\xA0\x80", "Invalid utf8: \\xed\\xa0\\x80"},
        {"above U+10FFFF", "\xF4\x90\x80\x80", "\xF4\x90\x80\x80",
         "Invalid utf8: \\xf4\\x90\\x80\\x80"},
        {"truncated sequence", "ok\xE2\x82", "ok\xE2\x82", "Invalid utf8: ok\\xe2\\x82"},
        {"overlong in a long text", std::string(10000, 'x') + "\xC0\x80" + std::string(10000, 'y'),
         std::string(10000, 'x') + "\xC0\x80" + std::string(10000, 'y'),
         "Invalid utf8: ..." + x32 + "\\xc0\\x80" + std::string(30, 'y') + "..."},
        {"excerpt starts on a whole character", "a" + e16 + e16 + "b\xFF",
         "a" + e16 + e16 + "b\xFF", "Invalid utf8: ..." + e16 + "b\\xff"},
    };
    for (const auto& c : cases) {
        // A new capture for each case keeps the count of one line from including earlier reports.
        log_capture log;
        EXPECT_EQ(c.expected, normalize_text(c.input)) << c.name;
        ASSERT_EQ(1u, log.lines().size()) << c.name;
        EXPECT_EQ(4, log.lines()[0].level) << c.name;
        EXPECT_EQ(c.report, log.lines()[0].text) << c.name;
    }
}

}  // namespace
}  // namespace tarvine
