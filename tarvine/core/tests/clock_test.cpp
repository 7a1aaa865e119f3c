/*
 * Checks how --date= arguments become date_offset, the duration that local_now adds to the real
 * local time, and which lines are logged for rejected dates. A table drives apply_date_arguments
 * with explicit argument lists, and a separate test goes through the process command line with
 * apply_date_override. Expected offsets depend on the current date, so each check runs inside
 * on_one_day. date_offset is global, so the tests set it back to zero when they are done with it.
 */
#include "tarvine/core/clock.hpp"

#include "tarvine/core/command_line.hpp"
#include "tarvine/testing/log_capture.hpp"
#include "tarvine/testing/test_support.hpp"

#include <boost/date_time/gregorian/gregorian.hpp>
#include <boost/date_time/posix_time/posix_time.hpp>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace tarvine {
namespace {

using boost::gregorian::date;
using boost::posix_time::hours;
using boost::posix_time::time_duration;

date today() {
    return boost::posix_time::second_clock::local_time().date();
}

std::string date_text(date d) {
    return boost::gregorian::to_iso_extended_string(d);
}

// Counts whole calendar days, so the time of day plays no part, and past dates come out negative:
// two days ago gives -48 hours.
time_duration days_until(date d) {
    return hours(24 * (d - today()).days());
}

// Runs `check` so that it sees one calendar day throughout: a run that straddles midnight is
// repeated.
void on_one_day(const std::function<void()>& check) {
    // The check may run up to three times, so it must set up all the state it relies on itself.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const date before = today();
        check();
        if (today() == before)
            return;
    }
}

// Arguments and offsets are functions, not values, so that "today" is read while the case runs and
// not when the table is built.
struct date_case {
    std::string name;
    std::function<std::vector<std::string>()> arguments;  // the program path first
    std::function<time_duration()> expected_offset;
    std::vector<std::string> expected_lines;
};

std::vector<date_case> date_cases() {
    const auto zero = [] { return time_duration(); };
    // The lambdas below capture this by copy, as they are called after this function has returned.
    const auto program = std::string("/usr/games/harrowmere");
    return {
        {"no option", [=] { return std::vector<std::string>{program}; }, zero, {}},
        {"today",
         [=] {
             return std::vector<std::string>{program, "--date=" + date_text(today())};
         },
         zero,
         {}},
        {"tomorrow",
         [=] {
             return std::vector<std::string>{
                 program, "--date=" + date_text(today() + boost::gregorian::days(1))};
         },
         [] { return hours(24); },
         {}},
        {"past",
         [=] {
             // Slashes and a short month name are accepted as well as dashes and digits.
             return std::vector<std::string>{program, "--date=2024/Dec/24"};
         },
         [] { return days_until(date(2024, 12, 24)); },
         {}},
        {"leap day",
         [=] {
             return std::vector<std::string>{program, "--date=2024-02-29"};
         },
         [] { return days_until(date(2024, 2, 29)); },
         {}},
        {"month name",
         [=] {
             return std::vector<std::string>{program, "--date=2024 december 24"};
         },
         [] { return days_until(date(2024, 12, 24)); },
         {}},
        {"no leap day",
         [=] {
             // Each field is within its own range, but 2023 has no 29 February, hence a different
             // message from the range errors.
             return std::vector<std::string>{program, "--date=2023-02-29"};
         },
         zero,
         {"Invalid date: 'Day of month is not valid for year'"}},
        {"empty",
         [=] {
             // An option with an empty value is reported, unlike a missing option, which is
             // silent.
             return std::vector<std::string>{program, "--date="};
         },
         zero,
         {"Invalid date: 'Day of month value is out of range 1..31'"}},
        {"month 13",
         [=] {
             return std::vector<std::string>{program, "--date=2024-13-01"};
         },
         zero,
         {"Invalid date: 'Month number is out of range 1..12'"}},
        {"unknown month name",
         [=] {
             // An unknown name is reported as a month out of range, just like the number 13, and
             // not as a failed cast.
             return std::vector<std::string>{program, "--date=2024-Foo-01"};
         },
         zero,
         {"Invalid date: 'Month number is out of range 1..12'"}},
        {"year",
         [=] {
             // 1399 lies one below the lowest accepted year.
             return std::vector<std::string>{program, "--date=1399-01-01"};
         },
         zero,
         {"Invalid date: 'Year is out of valid range: 1400..9999'"}},
        // Of several bad fields the day is named first, then the month, then the year.
        {"bad day, month and year",
         [=] {
             // All three fields are bad, yet a single line is logged.
             return std::vector<std::string>{program, "--date=1399-13-40"};
         },
         zero,
         {"Invalid date: 'Day of month value is out of range 1..31'"}},
        {"bad month and year",
         [=] {
             return std::vector<std::string>{program, "--date=1399-13-01"};
         },
         zero,
         {"Invalid date: 'Month number is out of range 1..12'"}},
        {"year only",
         [=] {
             // With both month and day missing, the day is the one reported.
             return std::vector<std::string>{program, "--date=2024"};
         },
         zero,
         {"Invalid date: 'Day of month value is out of range 1..31'"}},
        {"bad year before a day past the month's end",
         [=] {
             // Day 30 passes the 1..31 check, and whether February has it is only asked after the
             // year has been checked, so the year is reported.
             return std::vector<std::string>{program, "--date=1399-02-30"};
         },
         zero,
         {"Invalid date: 'Year is out of valid range: 1400..9999'"}},
        {"not a date",
         [=] {
             return std::vector<std::string>{program, "--date=tomorrow"};
         },
         zero,
         {"Invalid date: 'bad lexical cast: source type value could not be interpreted as "
          "target'"}},
        {"last valid wins",
         [=] {
             // The later date replaces the earlier offset instead of adding to it.
             return std::vector<std::string>{program, "--date=2024-12-24", "--date=2025-01-01"};
         },
         [] { return days_until(date(2025, 1, 1)); },
         {}},
        {"invalid keeps the earlier",
         [=] {
             // A rejected date logs its line and leaves the offset from the first argument in
             // place.
             return std::vector<std::string>{program, "--date=2024-12-24", "--date=tomorrow"};
         },
         [] { return days_until(date(2024, 12, 24)); },
         {"Invalid date: 'bad lexical cast: source type value could not be interpreted as "
          "target'"}},
        {"case and dashes count",
         [=] {
             // Neither spelling matches the option, so both are ignored without a log line.
             return std::vector<std::string>{program, "--Date=2024-12-24", "-date=2024-12-24"};
         },
         zero,
         {}},
        {"program path is an element too",
         [] { return std::vector<std::string>{"--date=2024-12-24"}; },
         [] { return days_until(date(2024, 12, 24)); },
         {}},
    };
}

TEST(DateOverrideTest, TableCases) {
    for (const auto& c : date_cases()) {
        on_one_day([&] {
            // Clears what the previous case, or an earlier attempt at this one, left behind.
            date_offset = time_duration();
            log_capture capture;
            // The arguments are built here, within the same checked day as the expected offset
            // below.
            apply_date_arguments(c.arguments());
            EXPECT_EQ(date_offset, c.expected_offset()) << c.name;
            EXPECT_EQ(capture.texts(), c.expected_lines) << c.name;
            for (const auto& line : capture.lines())
                EXPECT_EQ(line.level, 4) << c.name;
        });
    }
    // Leaves the real date in force for tests that run later in this process.
    date_offset = time_duration();
}

TEST(DateOverrideTest, LocalNowAddsTheOffset) {
    on_one_day([] {
        date_offset = hours(24 * 3);
        // Read before the real clock, so if a second ticks over in between, the difference below
        // is 1 and not negative.
        const auto shifted = local_now();
        const auto real = boost::posix_time::second_clock::local_time();
        date_offset = time_duration();
        EXPECT_EQ(shifted.date(), real.date() + boost::gregorian::days(3));
        EXPECT_LE((real + hours(72) - shifted).total_seconds(), 1);
        // The shifted time keeps the whole-second resolution of the clock it is compared with.
        EXPECT_EQ(shifted.time_of_day().fractional_seconds(), 0);
    });
}

// The command line and the record of having applied it belong to the whole process, so this runs
// in a child to keep them away from other tests.
TEST(DateOverrideTest, AppliesOnceFromTheProcessCommandLine) {
    TARVINE_IN_CHILD_PROCESS({
        on_one_day([] {
            const std::string tomorrow = date_text(today() + boost::gregorian::days(1));
            // A valid date followed by an invalid one: the offset stays at 24 hours and one line
            // is logged.
            testing::argv_array argv({"prog", "--date=" + tomorrow, "--date=2023-02-29"});
            set_command_line(argv.argc(), argv.argv());
            log_capture capture;
            apply_date_override();
            EXPECT_EQ(date_offset, hours(24));
            EXPECT_EQ(capture.texts(), std::vector<std::string>{
                                           "Invalid date: 'Day of month is not valid for year'"});

            capture.clear();
            // Zeroed by hand so that a second application would show: it would bring back the 24
            // hours and log the invalid date again.
            date_offset = time_duration();
            apply_date_override();
            EXPECT_EQ(date_offset, time_duration());
            EXPECT_TRUE(capture.texts().empty());
        });
    });
}

}  // namespace
}  // namespace tarvine
