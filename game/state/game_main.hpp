#pragma once

#include <cstddef>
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

// The text of "version.txt" in the game's data without its final line end, read on first use
// (and again until one is accepted). A missing file raises the archive's tarvine::file_not_found,
// one that checked_version_text refuses its data_error.
const std::string& version_string();

// The longest version text shown, in bytes.
inline constexpr std::size_t version_text_limit = 64;

// The version file's text without its final line end ("\n" or "\r\n"). Raises a data_error
// naming "version.txt" when that leaves no text, more than version_text_limit bytes, bytes that
// are not UTF-8 or a control character.
std::string checked_version_text(std::string text);

}  // namespace tarvine::corvel
