#pragma once

// Saved games on disk: the names players give them, the file names those names are encoded
// into, and the files of the per-user data directory. A saved game's file lies directly in that
// directory; its name is the only record of the game's name.

#include <string>
#include <string_view>
#include <vector>

namespace tarvine::fs {
class path;
}

namespace tarvine::corvel {

inline constexpr std::string_view savegame_extension = ".harrowmere_savegame";

// 1 to 32 ASCII bytes: a letter or digit first, then letters, digits, space, "'", "-" or ".".
bool is_valid_game_name(std::string_view name);
// What the name dialog lets a player type: letters, digits, space, "-", "'" and ".".
bool is_game_name_char(int character);

// Space as "_", "'" as "-0", "-" as "--", "/" as "-1", then the extension.
std::string savegame_file_name(std::string_view name);
// The name a file name encodes; std::runtime_error "Illegal savegame file name" unless it ends
// in the extension and decodes to a valid game name.
std::string game_name_from_file_name(std::string_view file_name);

// The file the game of that name is written to in the per-user data directory.
fs::path saved_game_path(const std::string& name);
// The file that holds the game of that name: the one the game writes when it exists, else the
// first of the directory's files that decodes to the name (a file named by hand, such as
// "Bob-2", which the game would write as "Bob--2"), else the one the game writes.
fs::path saved_game_file(const std::string& name);
bool saved_game_exists(const std::string& name);
// The names of the per-user directory's files that decode to game names, in listing order.
std::vector<std::string> list_saved_games();
bool any_saved_game();
// Removes the file saved_game_file names.
void delete_saved_game(const std::string& name);

}  // namespace tarvine::corvel
