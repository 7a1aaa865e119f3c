/*
 * Checks the text that format_string() makes of its arguments, the errors it raises for bad
 * formats, and how formatted logging behaves on such errors. Plain texts and integers are compared
 * with what boost::format writes, since they take a separate path that must give the same result.
 * The logging cases record their lines with log_capture and check text and level.
 */
#include "tarvine/core/format.hpp"

#include <gtest/gtest.h>

#include <boost/format.hpp>
#include <boost/format/exceptions.hpp>

#include <cstdint>
#include <filesystem>
#include <locale>
#include <string>

#include "tarvine/testing/log_capture.hpp"

namespace tarvine {
namespace {

// Stands for any type whose one link to the formatter is its stream operator.
struct streamable {
    int v;
};
std::ostream& operator<<(std::ostream& os, const streamable& s) {
    return os << "<" << s.v << ">";
}

TEST(FormatTest, ArgumentsAreWrittenInTheirOwnTextForm) {
    const char* c_string = "cs";
    const std::string text = "str";
    std::uint32_t u32 = 4000000000u;
    std::uint64_t u64 = 18000000000000000000ull;
    EXPECT_EQ(format_string("%s|%s|%s|%s", text, c_string, 'c', -12), "str|cs|c|-12");
    EXPECT_EQ(format_string("%s %s", u32, u64), "4000000000 18000000000000000000");
    EXPECT_EQ(format_string("%s %s", 0.5f, 1234567.0f), "0.5 1.23457e+06");
    EXPECT_EQ(format_string("Unsupported map code: 0x%02x", 10), "Unsupported map code: 0x0a");
    EXPECT_EQ(format_string("Attempted to access missing tile: %s:%d", "a.map", 7),
              "Attempted to access missing tile: a.map:7");
    EXPECT_EQ(format_string("%c%c", 'o', 'k'), "ok");
    EXPECT_EQ(format_string("100%% %s", 1), "100% 1");
    EXPECT_EQ(format_string("%s", streamable{3}), "<3>");
    EXPECT_EQ(format_string("%s", std::filesystem::path("a\\b\"c")), "\"a\\\\b\\\"c\"");
    EXPECT_EQ(format_string("%s", 1234567.0), "1.23457e+06");
    EXPECT_EQ(format_string("%2% %1%", "a", "b"), "b a");
}

// The text the general formatter makes of the same format and arguments.
template <typename... Args>
std::string general_form(const std::string& format, const Args&... args) {
    // The classic locale keeps digit grouping out of the numbers, and the exception mask makes
    // wrong formats throw.
    boost::format f(format, std::locale::classic());
    f.exceptions(boost::io::all_error_bits);
    ((f % args), ...);
    return f.str();
}

// Texts and integers in "%s" and "%d", which are written without the general formatter, come
// out as it writes them.
TEST(FormatTest, TextsAndIntegersComeOutAsTheGeneralFormatterWritesThem) {
    // Both arguments contain percent signs, so a formatter that scanned inserted text again would
    // give a different result.
    const std::string text = "a%sb%";
    const char* const c_string = "%d";
    const auto check = [](const std::string& format, const auto&... args) {
        EXPECT_EQ(format_string(format, args...), general_form(format, args...)) << format;
    };
    check("");
    check("no directive");
    check("100%% of %s", text);
    check("%s", std::string());
    check("%d and %s", text, c_string);
    check("%s|%d|%s|%d", std::int16_t{-32768}, std::uint16_t{65535}, INT32_MIN, UINT32_MAX);
    check("%s %d", INT64_MIN, UINT64_MAX);
    check("%s %s", -1L, 0UL);
    check("%%s%s%%", 12LL);
    check("%s:%d", "a.map", 7);
    // A text before an argument of another kind: the general formatter writes the whole of it.
    check("%s then %s", text, 2.5);
    // Checked apart from the comparison above, because streaming a null character pointer is
    // undefined behaviour.
    const char* const none = nullptr;
    EXPECT_EQ(format_string("<%s>", none), "<(null)>");
}

TEST(FormatTest, PointerIsWrittenInHexadecimal) {
    int x = 0;
    // The address varies from run to run, so just the prefix is compared; rfind with position 0
    // tests for a match at the start.
    std::string s = format_string("%s", &x);
    EXPECT_EQ(s.rfind("0x", 0), 0u) << s;
}

TEST(FormatTest, WrongFormatsRaise) {
    EXPECT_THROW(format_string("%s", 1, 2), boost::io::too_many_args);
    EXPECT_THROW(format_string("%s %s", 1), boost::io::too_few_args);
    EXPECT_THROW(format_string("50%", 1), boost::io::bad_format_string);
}

TEST(FormatTest, ListOfTextsFillsTheDirectivesInOrder) {
    EXPECT_EQ(format_string_list("%s-%s", {"a", "b"}), "a-b");
    EXPECT_EQ(format_string_list("%2% %1%", {"a", "b"}), "b a");
    EXPECT_EQ(format_string_list("none", {}), "none");
    EXPECT_THROW(format_string_list("%s %s", {"a"}), boost::io::too_few_args);
}

TEST(FormatTest, FormattedLogFallsBackToALevel4Line) {
    // The level is the expected one, not the one passed to log_message(). A bad format is reported
    // at level 4 with the raw format text, even if the message asked for level 0 or 2. The level 7
    // call writes nothing, not even that report.
    struct {
        int level;
        std::function<void()> log;
        std::vector<std::string> texts;
    } cases[] = {
        {2, [] { log_message(2, "a %s b", 1); }, {"a 1 b"}},
        {4, [] { log_message(2, "one %s", 1, 2); }, {"Log string with too many arguments: one %s"}},
        {4,
         [] { log_message(2, "%s and %s", 1); },
         {"Log string with too few arguments: %s and %s"}},
        {4, [] { log_message(0, "lone %", 1); }, {"Log string with bad format: lone %"}},
        {0, [] { log_message(7, "lone %", 1, 2, 3); }, {}},
    };
    for (const auto& c : cases) {
        log_capture capture;
        c.log();
        EXPECT_EQ(capture.texts(), c.texts);
        for (const auto& l : capture.lines())
            EXPECT_EQ(l.level, c.level);
    }
}

}  // namespace
}  // namespace tarvine
