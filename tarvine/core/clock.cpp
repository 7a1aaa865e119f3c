#include "tarvine/core/clock.hpp"

#include "tarvine/core/command_line.hpp"
#include "tarvine/core/log.hpp"

#include <boost/date_time/gregorian/gregorian.hpp>
#include <boost/date_time/posix_time/posix_time.hpp>

#include <exception>
#include <string_view>

namespace tarvine {

boost::posix_time::time_duration date_offset;

void apply_date_arguments(const std::vector<std::string>& arguments) {
    constexpr std::string_view prefix = "--date=";
    for (const std::string& argument : arguments) {
        if (!argument.starts_with(prefix))
            continue;
        try {
            const auto now = boost::posix_time::second_clock::local_time();
            const auto date = boost::gregorian::from_string(argument.substr(prefix.size()));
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
