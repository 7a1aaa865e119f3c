#pragma once

// How much the log file "log.txt" takes, chosen on the command line: "--log-level=N" with N
// from 0 (trace) to 4 (error). The debug lines (level 1) mark what the game did (a level
// entered, an item taken, a door opened, a game saved), for whoever drives the game from
// outside; the default keeps them out of the file.

namespace tarvine {

class command_line_options;

inline constexpr int default_log_file_level = 2;

// The level of the last "log-level" option whose value is a whole number from 0 to 4; any other
// value is passed over (with a warning). The default when there is none.
int log_file_level(const command_line_options& options);

}  // namespace tarvine
