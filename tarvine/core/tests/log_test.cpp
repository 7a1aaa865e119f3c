#include "tarvine/core/log.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

#include "tarvine/testing/fixed_log_clock.hpp"
#include "tarvine/testing/log_capture.hpp"

namespace tarvine {
namespace {

class LogTest : public testing::FixedLogClockTest {};

TEST_F(LogTest, LineHasStampLevelNameAndText) {
    log_capture capture;
    log_message(2, "In main");
    ASSERT_EQ(capture.lines().size(), 1u);
    EXPECT_EQ(capture.lines()[0].line, "[2026-Dec-12 12:45:39 nfo] In main\n");
    EXPECT_EQ(capture.lines()[0].level, 2);
    EXPECT_EQ(capture.texts(), std::vector<std::string>{"In main"});
}

TEST_F(LogTest, EveryLevelHasItsNameAndLevelSevenIsDiscarded) {
    log_capture capture;
    for (int level = 0; level <= 7; ++level)
        log_message(level, "x");
    // Levels outside 0..7 must not reach past the level tables: below is trace, above discarded.
    log_message(-5, "y");
    log_message(8, "y");
    std::vector<std::string> lines;
    for (const auto& l : capture.lines())
        lines.push_back(l.line);
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "[2026-Dec-12 12:45:39 trc] x\n", "[2026-Dec-12 12:45:39 dbg] x\n",
                         "[2026-Dec-12 12:45:39 nfo] x\n", "[2026-Dec-12 12:45:39 wrn] x\n",
                         "[2026-Dec-12 12:45:39 err] x\n", "[2026-Dec-12 12:45:39 crt] x\n", "x\n",
                         "[2026-Dec-12 12:45:39 trc] y\n"}));
}

TEST_F(LogTest, RawLinesGetExactlyOneFinalNewline) {
    struct {
        int level;
        std::string text;
        std::string line;
    } cases[] = {
        {6, "abc", "abc\n"},
        {6, "abc\n", "abc\n"},
        {6, "", ""},
        {2, "abc\n", "[2026-Dec-12 12:45:39 nfo] abc\n\n"},
        {2, "100%s %% done", "[2026-Dec-12 12:45:39 nfo] 100%s %% done\n"},
    };
    for (const auto& c : cases) {
        log_capture capture;
        log_message(c.level, c.text);
        ASSERT_EQ(capture.lines().size(), 1u) << c.text;
        EXPECT_EQ(capture.lines()[0].line, c.line);
    }
}

struct throwing_logger : logger {
    throwing_logger() { set_registered(true); }
    ~throwing_logger() override { set_registered(false); }
    void write(int, const std::string&) override { throw std::runtime_error("sink broken"); }
};

TEST_F(LogTest, FailingLoggerNeitherRaisesNorStarvesTheOthers) {
    throwing_logger broken;
    log_capture capture;
    EXPECT_NO_THROW(log_message(2, "a"));
    EXPECT_NO_THROW(log_message(2, "b %s", 1));
    EXPECT_EQ(capture.texts(), (std::vector<std::string>{"a", "b 1"}));
}

TEST_F(LogTest, IndentScopesIndentTheirLevelAndBelow) {
    log_capture capture;
    {
        log_indent a(2);
        log_indent b(2);
        log_indent none(-1);
        for (int level = 0; level <= 6; ++level)
            log_message(level, "t");
    }
    log_message(0, "t");
    EXPECT_EQ(capture.texts(),
              (std::vector<std::string>{"    t", "    t", "    t", "t", "t", "t", "t", "t"}));
}

TEST_F(LogTest, IndentAboveRawLevelStaysWithinItsCounters) {
    log_capture capture;
    {
        log_indent big(7);
        log_indent bigger(1000);
        log_message(5, "t");
        log_message(6, "r");
    }
    log_message(5, "t");
    EXPECT_EQ(capture.texts(), (std::vector<std::string>{"    t", "r", "t"}));
}

TEST_F(LogTest, RegisteringTwiceOrUnregisteringTwiceChangesNothing) {
    log_capture capture;
    capture.set_registered(true);
    log_message(2, "once");
    capture.set_registered(false);
    capture.set_registered(false);
    log_message(2, "not seen");
    capture.set_registered(true);
    log_message(2, "again");
    EXPECT_EQ(capture.texts(), (std::vector<std::string>{"once", "again"}));
}

TEST_F(LogTest, InvalidUtf8IsReplacedNotRaised) {
    log_capture capture;
    log_message(2, std::string("a\xC0\xAF"
                               "b\xE2\x82",
                               6));
    EXPECT_EQ(capture.texts(), std::vector<std::string>{"a\xEF\xBF\xBD"
                                                        "b\xEF\xBF\xBD"});
}

TEST_F(LogTest, FailingLocalTimeGivesAPlaceholderStamp) {
    set_log_clock([] { return std::numeric_limits<std::time_t>::max(); });
    log_capture capture;
    log_message(2, "t");
    ASSERT_EQ(capture.lines().size(), 1u);
    EXPECT_EQ(capture.lines()[0].line, "[unknown time nfo] t\n");
}

TEST_F(LogTest, ConsoleLineIsColouredAndResetOnlyWhenAsked) {
    struct {
        log_console_colours mode;
        int level;
        std::string expected;
    } cases[] = {
        {log_console_colours::never, 3, "[2026-Dec-12 12:45:39 wrn] w\n"},
        {log_console_colours::always, 3, "\033[93m[2026-Dec-12 12:45:39 wrn] w\033[0m\n"},
        {log_console_colours::always, 5, "\033[30;101m[2026-Dec-12 12:45:39 crt] w\033[0m\n"},
        {log_console_colours::always, 6, "\033[37mw\033[0m\n"},
    };
    for (const auto& c : cases) {
        set_log_console_colours(c.mode);
        ::testing::internal::CaptureStderr();
        log_message(c.level, "w");
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.expected);
    }
    set_log_console_colours(log_console_colours::automatic);
}

TEST_F(LogTest, MessageAfterRegistryIsGoneReachesConsoleWithNotice) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The exit handler is installed before the log is first used in the fresh process, so it
    // runs after the logger registry has been destroyed.
    EXPECT_EXIT(
        {
            std::atexit([] { log_message(2, "late"); });
            log_message(2, "early");
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "nfo\\] late\n\\(Log files are already closed.\\)\n");
}

}  // namespace
}  // namespace tarvine
