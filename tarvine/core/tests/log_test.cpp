#include "tarvine/core/log.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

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

// A message repeated word for word is written a few times; the rest are counted, and the count
// is written when the stretch ends. Debug and raw lines are not held back; a stretch's end lets
// each message be written again.
TEST_F(LogTest, RepeatedMessagesAreWrittenAFewTimesThenCounted) {
    log_capture capture;
    for (int i = 0; i < 1000; ++i) {
        log_message(4, "Invalid dir: 99");
        log_message(4, "Cannot draw the toad");
        log_message(1, "Entering level");
        if (i < 5)
            log_message(4, "Tick %s", i);
    }
    log_stretch_end();
    log_message(4, "Invalid dir: 99");
    std::vector<std::string> expected;
    for (int i = 0; i < log_repeats_written; ++i) {
        expected.push_back("Invalid dir: 99");
        expected.push_back("Cannot draw the toad");
        expected.push_back("Entering level");
        expected.push_back("Tick " + std::to_string(i));
    }
    for (int i = log_repeats_written; i < 5; ++i)
        expected.push_back("Tick " + std::to_string(i));
    for (int i = log_repeats_written; i < 1000; ++i)
        expected.push_back("Entering level");
    std::vector<std::string> texts = capture.texts();
    ASSERT_GE(texts.size(), expected.size() + 2);
    // The counts come in no particular order.
    std::vector<std::string> counts(texts.end() - 3, texts.end() - 1);
    std::sort(counts.begin(), counts.end());
    EXPECT_EQ(counts, (std::vector<std::string>{"... and 997 more like this: Cannot draw the toad",
                                                "... and 997 more like this: Invalid dir: 99"}));
    texts.erase(texts.end() - 3, texts.end() - 1);
    // Debug lines of the loop, sorted as written.
    std::vector<std::string> written(texts.begin(), texts.end() - 1);
    std::vector<std::string> wanted = expected;
    std::sort(written.begin(), written.end());
    std::sort(wanted.begin(), wanted.end());
    EXPECT_EQ(written, wanted);
    EXPECT_EQ(texts.back(), "Invalid dir: 99") << "a new stretch does not write it again";
}

// Stretches that a program asks to end more often than log_stretch_least_seconds (a level a tick)
// go on until they have lasted that long: the messages repeated in them are written a few times
// in all and then counted, not written afresh in each. A clock set back ends one at once.
TEST_F(LogTest, StretchesAskedToEndOftenLastTheirLeastLength) {
    testing::moved_log_clock clock;
    log_capture capture;
    const int ticks_a_second = 50;
    const int ticks = 2 * log_stretch_least_seconds * ticks_a_second;
    for (int tick = 1; tick <= ticks; ++tick) {
        log_message(4, "Cannot draw the toad");
        if (tick % ticks_a_second == 0)
            clock.advance(1);
        log_stretch_may_end();
    }
    for (int i = 0; i < log_repeats_written + 1; ++i)
        log_message(4, "Cannot draw the toad");
    clock.advance(-3600);
    log_stretch_may_end();
    std::vector<std::string> expected;
    const std::string held_back =
        "... and " + std::to_string(ticks / 2 - log_repeats_written) + " more like this: ";
    for (int stretch = 0; stretch < 2; ++stretch) {
        for (int i = 0; i < log_repeats_written; ++i)
            expected.push_back("Cannot draw the toad");
        expected.push_back(held_back + "Cannot draw the toad");
    }
    for (int i = 0; i < log_repeats_written; ++i)
        expected.push_back("Cannot draw the toad");
    expected.push_back("... and 1 more like this: Cannot draw the toad");
    EXPECT_EQ(capture.texts(), expected);
}

// Messages of one kind are repeats of one another whatever their texts: written a few times, then
// counted, the count quoting the last one held back. A kind is apart from the same text logged
// without one, from another kind and from the same kind at another level.
TEST_F(LogTest, MessagesOfOneKindAreRepeatsOfOneAnotherWhateverTheirTexts) {
    log_capture capture;
    for (int i = 0; i < 100; ++i) {
        log_message_of_kind(4, "flag", "Flag " + std::to_string(i) + " refused");
        log_message_of_kind(3, "flag", "Flag " + std::to_string(i) + " refused");
    }
    log_message_of_kind(4, "room", "Flag 1 refused");
    log_message(4, "Flag 1 refused");
    log_message_of_kind(1, "flag", "Debug lines are never held back");
    log_stretch_end();
    log_message_of_kind(4, "flag", "Flag 100 refused");
    std::vector<std::string> texts = capture.texts();
    ASSERT_EQ(texts.size(), 12u);
    std::vector<std::string> counts(texts.begin() + 9, texts.begin() + 11);
    std::sort(counts.begin(), counts.end());
    EXPECT_EQ(counts, (std::vector<std::string>{"... and 97 more like this: Flag 99 refused",
                                                "... and 97 more like this: Flag 99 refused"}));
    texts.erase(texts.begin() + 9, texts.begin() + 11);
    EXPECT_EQ(texts, (std::vector<std::string>{
                         "Flag 0 refused", "Flag 0 refused", "Flag 1 refused", "Flag 1 refused",
                         "Flag 2 refused", "Flag 2 refused", "Flag 1 refused", "Flag 1 refused",
                         "Debug lines are never held back", "Flag 100 refused"}));
}

// Text that came from outside is quoted to a few hundred bytes: each text argument of a formatted
// message, and a plain message's text to a few kilobytes; raw text is the program's own.
TEST_F(LogTest, LongTextsAreQuotedShort) {
    log_capture capture;
    const std::string name(16 << 20, 'n');
    log_message(4, "Cannot load minimap '%s': %s", name, name.c_str());
    log_message(2, std::string(100000, 'p'));
    log_message(6, std::string(5000, 'r'));
    const std::string quoted = std::string(log_quoted_bytes, 'n') + "...";
    EXPECT_EQ(capture.texts(),
              (std::vector<std::string>{"Cannot load minimap '" + quoted + "': " + quoted,
                                        std::string(log_text_bytes, 'p') + "...",
                                        std::string(5000, 'r')}));
    // A cut never splits a character.
    EXPECT_EQ(log_quote("a\u00e9\u00e9", 2), "a...");
    EXPECT_EQ(log_quote("a\u00e9\u00e9", 3), "a\u00e9...");
    EXPECT_EQ(log_quote("short"), "short");
}

}  // namespace
}  // namespace tarvine
