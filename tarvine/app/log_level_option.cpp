/*
 * Walks the "log-level" options in the order find gives them, each acceptable value overwriting
 * the one before, so a bad value leaves the last good one standing.
 */
#include "tarvine/app/log_level_option.hpp"

#include <charconv>
#include <string>

#include "tarvine/core/command_line.hpp"
#include "tarvine/core/log.hpp"

namespace tarvine {

namespace {

constexpr int highest_log_file_level = 4;

}  // namespace

int log_file_level(const command_line_options& options) {
    int level = default_log_file_level;
    for (const auto& value : options.find(qstring("log-level"))) {
        const std::string text = value ? value->str() : std::string();
        int parsed = -1;
        const char* const end = text.data() + text.size();
        const auto [stop, fault] = std::from_chars(text.data(), end, parsed);
        // The whole text must be a number: "3x" parses as 3 but stops before the end, and "5"
        // parses whole but is out of range.
        if (fault != std::errc() || stop != end || text.empty() || parsed < 0 ||
            parsed > highest_log_file_level) {
            log_message(3, "Ignoring the log level '%s': it is a number from 0 to 4", text);
            continue;
        }
        level = parsed;
    }
    return level;
}

}  // namespace tarvine
