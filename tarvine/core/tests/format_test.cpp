#include "tarvine/core/format.hpp"

#include <gtest/gtest.h>

#include <boost/format/exceptions.hpp>

#include <cstdint>
#include <filesystem>

#include "tarvine/core/log_capture.hpp"
#include "tarvine/util/fs/path.hpp"

namespace tarvine {
namespace {

struct streamable {
    int v;
};
std::ostream& operator<<(std::ostream& os, const streamable& s) {
    return os << "<" << s.v << ">";
}

TEST(format_test, arguments_are_written_in_their_own_text_form) {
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

TEST(format_test, file_reference_is_written_in_its_text_form_without_quotes) {
    const fs::path file = fs::path::parse("BASE/a b|BASE/x%7cy&PWD/c");
    EXPECT_EQ(format_string("Saving configuration to %s...", file),
              "Saving configuration to BASE/a b|BASE/x%7cy&PWD/c...");
    log_capture capture;
    log_message(2, "%s", file);
    EXPECT_EQ(capture.texts(), std::vector<std::string>{"BASE/a b|BASE/x%7cy&PWD/c"});
}

TEST(format_test, pointer_is_written_in_hexadecimal) {
    int x = 0;
    std::string s = format_string("%s", &x);
    EXPECT_EQ(s.rfind("0x", 0), 0u) << s;
}

TEST(format_test, wrong_formats_raise) {
    EXPECT_THROW(format_string("%s", 1, 2), boost::io::too_many_args);
    EXPECT_THROW(format_string("%s %s", 1), boost::io::too_few_args);
    EXPECT_THROW(format_string("50%", 1), boost::io::bad_format_string);
}

TEST(format_test, list_of_texts_fills_the_directives_in_order) {
    EXPECT_EQ(format_string_list("%s-%s", {"a", "b"}), "a-b");
    EXPECT_EQ(format_string_list("%2% %1%", {"a", "b"}), "b a");
    EXPECT_EQ(format_string_list("none", {}), "none");
    EXPECT_THROW(format_string_list("%s %s", {"a"}), boost::io::too_few_args);
}

TEST(format_test, formatted_log_falls_back_to_a_level_4_line) {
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
