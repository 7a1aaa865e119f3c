/*
 * Checks how the log file's level is taken from the command line, by running a table of argument
 * lists through command_line_options and log_file_level and comparing both the level and the
 * warnings.
 */
#include "tarvine/app/log_level_option.hpp"

#include "tarvine/core/command_line.hpp"
#include "tarvine/testing/log_capture.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarvine {
namespace {

// A bad value is warned about and skipped, so it does not undo an earlier good one: 1 followed by
// 5 stays 1. With no good value the level is 2.
TEST(LogLevelOption, TakesTheLastLevelFromZeroToFour) {
    struct level_case {
        std::vector<std::string> arguments;
        int level;
        std::vector<std::string> warnings;
    };
    const auto ignored = [](const std::string& value) {
        return "Ignoring the log level '" + value + "': it is a number from 0 to 4";
    };
    const level_case cases[] = {
        {{"prog"}, 2, {}},
        {{"prog", "--log-level=1"}, 1, {}},
        {{"prog", "--log-level=0", "--log-level=4"}, 4, {}},
        {{"prog", "--log-level=1", "--log-level=5"}, 1, {ignored("5")}},
        {{"prog", "--log-level=-1"}, 2, {ignored("-1")}},
        {{"prog", "--log-level=1x"}, 2, {ignored("1x")}},
        {{"prog", "--log-level="}, 2, {ignored("")}},
        {{"prog", "--log-level"}, 2, {ignored("")}},
        {{"prog", "log-level=3", "other"}, 3, {}},
    };
    for (const level_case& c : cases) {
        // Needs a non-empty list, which the program name in front guarantees.
        SCOPED_TRACE(c.arguments.back());
        log_capture capture;
        EXPECT_EQ(log_file_level(command_line_options(c.arguments)), c.level);
        EXPECT_EQ(capture.texts_from(3), c.warnings);
    }
}

}  // namespace
}  // namespace tarvine
