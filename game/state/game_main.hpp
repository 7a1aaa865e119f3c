#pragma once

#include <string>

namespace tarvine::corvel {

// The directory of the executable, ending in "/"; empty when SDL cannot tell. The resource
// archives are found in "res/" below it.
extern std::string base_directory;

// The game's main function, run by the engine's start-up frame once the log files and the engine
// singletons are up. Reads its arguments from the engine's argument vector, starts SDL, input,
// the display and sound, runs the title screen (or the saved game or cutscene named on the
// command line) and stops everything again. Returns the process exit status: 0 after a normal
// end or a quit request, 1 when an error ended the run.
int game_main();

// The text of "version.txt" in the game's data without its final line feed, read on first use
// (and again while it is empty). A missing file raises the archive's tarvine::file_not_found,
// an empty one a data_error naming it.
const std::string& version_string();

}  // namespace tarvine::corvel
