/*
 * Drives the profiler with a clock moved by hand, so expected times are exact milliseconds rather
 * than ranges. The tests open and close tasks, count events and step the clock, then check either
 * the logged report or the figures of all_time() and last_second(). The profiler's records are
 * shared by the whole process, so the fixture resets them before and after each test. Time is
 * charged when a profiler call is made, not when the clock moves, so a call such as update() must
 * follow the last step before figures are read.
 */
#include "tarvine/core/profiler.hpp"

#include "tarvine/testing/log_capture.hpp"

#include <gtest/gtest.h>

namespace tarvine {
namespace {

std::int64_t fake_now = 0;
std::int64_t fake_clock() {
    return fake_now;
}

class ProfilerTest : public ::testing::Test {
protected:
    ProfilerTest() {
        profiler::set_clock(fake_clock);
        profiler::reset();
        // The clock jumps after reset(), yet the tests expect totals counted from their first
        // recording call, so reset() must not fix the start time itself.
        fake_now = 1'000'000;
    }
    ~ProfilerTest() override {
        profiler::reset();
        profiler::set_clock(nullptr);
    }

    static void advance(std::int64_t ms) { fake_now += ms; }
    static profiler::task_time task(const profiler::profile_data& data, const char* name) {
        const auto it = data.tasks.find(qstring(name));
        // A missing task gives -1 for both times, so it cannot pass for a task recorded with 0 ms.
        return it == data.tasks.end() ? profiler::task_time{-1, -1} : it->second;
    }
    static void expect_task(const profiler::profile_data& data, const char* name, int total,
                            int self) {
        const auto t = task(data, name);
        EXPECT_EQ(t.total_ms, total) << name;
        EXPECT_EQ(t.self_ms, self) << name;
    }
};

TEST_F(ProfilerTest, NothingRecordedReportsNothing) {
    log_capture capture;
    advance(50);
    profiler::update();
    profiler::report();
    EXPECT_TRUE(capture.lines().empty());
}

TEST_F(ProfilerTest, ReportColumns) {
    const qstring a("a"), ab("ab"), upper("B"), accented("\xc3\xa9t\xc3\xa9"),
        long_name(std::string(34, 'n'));
    profiler::count_event(ab);
    profiler::count_event(upper);
    profiler::count_event(ab);
    profiler::count_event(accented);
    profiler::count_event(long_name);
    profiler::begin_task(a);
    advance(250);
    profiler::begin_task(upper);
    // Both tasks are open here, so this step counts in both totals but only in the self time of
    // "B": "a" ends with 250 + 12345678 + 5 = 12345933 total and 250 + 5 = 255 self.
    advance(12345678);
    profiler::end_task(upper);
    advance(5);
    profiler::end_task(a);

    log_capture capture;
    profiler::report();
    // Names sort byte by byte, unsigned, a prefix first: "B" < "a" < "ab" < "nnn…" < "été".
    const std::vector<std::string> expected{
        "Profile data:",
        "  The program was profiled for 12345933ms.",
        "  Events:",
        "    B                                       1",
        "    ab                                      2",
        "    nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn        1",
        "    \xc3\xa9t\xc3\xa9                                   1",
        "  Tasks:",
        "    B                              12345678 12345678",
        "    a                              12345933      255",
    };
    EXPECT_EQ(capture.texts(), expected);
    for (const auto& line : capture.lines())
        EXPECT_EQ(line.level, 2);
}

TEST_F(ProfilerTest, EventsOnlyHasNoTasksSection) {
    profiler::count_event(qstring("frame"));
    advance(7);
    log_capture capture;
    profiler::report();
    EXPECT_EQ(capture.texts(), (std::vector<std::string>{
                                   "Profile data:", "  The program was profiled for 7ms.",
                                   "  Events:", "    frame                                   1"}));
}

TEST_F(ProfilerTest, ClosingALowerTaskLeavesTheUpperOneOpen) {
    profiler::begin_task(qstring("A"));
    profiler::begin_task(qstring("B"));
    // Ending a task below the top removes that entry alone, so the 30 ms that follow go to B and A
    // stays at 0.
    profiler::end_task(qstring("A"));
    advance(30);
    profiler::update();
    expect_task(profiler::all_time(), "A", 0, 0);
    expect_task(profiler::all_time(), "B", 30, 30);
}

TEST_F(ProfilerTest, ATaskOpenTwiceIsChargedTwice) {
    const qstring a("A"), b("B");
    profiler::begin_task(a);
    profiler::begin_task(a);
    advance(10);
    profiler::begin_task(b);
    advance(20);
    profiler::end_task(qstring("not open"));
    advance(3);
    profiler::end_task(b);
    // Both open entries of A collect the full 33 ms, 66 together, while self time goes to the top
    // entry alone: the 10 ms before B began.
    expect_task(profiler::all_time(), "A", 2 * 33, 10);
    expect_task(profiler::all_time(), "B", 23, 23);
    EXPECT_EQ(profiler::all_time().total_ms, 33);
}

TEST_F(ProfilerTest, OneSecondWindows) {
    profiler::begin_task(qstring("T"));
    profiler::count_event(qstring("e"));
    advance(400);
    profiler::update();
    advance(2500);
    // The 2500 ms are charged before the event is counted: 600 of them fill the first window to
    // 1000 and close it, so this event lands in the next one.
    profiler::count_event(qstring("e"));

    const auto& last = profiler::last_second();
    EXPECT_EQ(last.total_ms, 1000);
    expect_task(last, "T", 1000, 1000);
    EXPECT_EQ(last.events.at(qstring("e")), 1);
    EXPECT_EQ(profiler::all_time().total_ms, 2900);
    expect_task(profiler::all_time(), "T", 2900, 2900);
    EXPECT_EQ(profiler::all_time().events.at(qstring("e")), 2);

    // The new window holds the whole remainder, 1900 ms; the next update closes it at 1000 and
    // carries the other 900 into the window after it.
    profiler::update();
    EXPECT_EQ(last.total_ms, 1000);
    expect_task(last, "T", 1000, 1000);
    EXPECT_EQ(last.events.at(qstring("e")), 1);
    // 900 + 100 makes exactly 1000, which does not close the window yet, so the event is still in
    // `last`; one more millisecond closes it.
    advance(100);
    profiler::update();
    EXPECT_EQ(last.events.count(qstring("e")), 1u);
    advance(1);
    profiler::update();
    EXPECT_EQ(last.total_ms, 1000);
    expect_task(last, "T", 1000, 1000);
    EXPECT_EQ(last.events.count(qstring("e")), 0u);
    EXPECT_EQ(profiler::all_time().total_ms, 3001);
}

}  // namespace
}  // namespace tarvine
