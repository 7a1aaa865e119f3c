#include "tarvine/core/clock.hpp"

#include "tarvine/core/command_line.hpp"
#include "tarvine/core/log.hpp"

#include <boost/date_time/gregorian/gregorian.hpp>
#include <boost/date_time/posix_time/posix_time.hpp>

#include <exception>
#include <string_view>

namespace tarvine {

boost::posix_time::time_duration date_offset;

namespace {

// Boost reads the fields, but builds the date from three arguments whose checks run in whatever
// order the compiler evaluates them. The day, the month and the year are checked here in that
// order, so a text with several bad fields names the same one on every compiler.
struct checked_date {
    using month_type = boost::gregorian::greg_month;

    checked_date(unsigned short year, unsigned short month, unsigned short day)
        : value(check(year, month, day)) {}

    static boost::gregorian::date check(unsigned short year, unsigned short month,
                                        unsigned short day) {
        const boost::gregorian::greg_day checked_day(day);
        const boost::gregorian::greg_month checked_month(month);
        const boost::gregorian::greg_year checked_year(year);
        return boost::gregorian::date(checked_year, checked_month, checked_day);
    }

    boost::gregorian::date value;
};

}  // namespace

void apply_date_arguments(const std::vector<std::string>& arguments) {
    constexpr std::string_view prefix = "--date=";
    for (const std::string& argument : arguments) {
        if (!argument.starts_with(prefix))
            continue;
        try {
            const auto now = boost::posix_time::second_clock::local_time();
            const auto date =
                boost::date_time::parse_date<checked_date>(argument.substr(prefix.size())).value;
            date_offset = boost::posix_time::ptime(date, now.time_of_day()) - now;
        } catch (const std::exception& e) {
            log_message(4, "Invalid date: '%s'", std::string(e.what()));
        }
    }
}

void apply_date_override() {
    static bool applied = false;
    if (applied)
        return;
    applied = true;
    apply_date_arguments(command_line_arguments());
}

boost::posix_time::ptime local_now() {
    return boost::posix_time::second_clock::local_time() + date_offset;
}

}  // namespace tarvine
