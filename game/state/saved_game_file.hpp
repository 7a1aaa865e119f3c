#pragma once

// The saved game's file. It holds a 32-bit little-endian length, then that many bytes of one
// object stream "savegame": the game state, then the last state snapshot (itself a whole object
// stream "state_snapshot" of the game state alone), which "Try again" after a death returns to.
// Saved files are outside input: every failure to read one raises why, and what the reader
// refuses it refuses before it builds the game's tables. Main thread only.

#include <cstddef>
#include <string>

#include "game/state/saved_game_bounds.hpp"
#include "game/state/state_reader.hpp"
#include "game/state/state_writer.hpp"

namespace tarvine::fs {
class path;
}

namespace tarvine::corvel {

class game;
class item_data;

// The length before the file's stream.
inline constexpr std::size_t saved_game_prefix_bytes = 4;

// The length-prefixed file content around a stream, and back; refused (false) when the prefix
// promises more than the data holds or the data goes on past it.
std::string wrap_saved_game(std::string stream);
bool unwrap_saved_game(const std::string& file, std::string& stream);
// Whether the file is a saved game this build can open, as far as its size, prefix and header
// tell.
bool has_saved_game_header(const std::string& file);
// The bytes of a saved game's file; one larger than max_saved_game_bytes raises "Saved game file
// too large" unread, and a missing one the archive's error.
std::string read_saved_game_file(const fs::path& file);
// The whole file into the game: the state and the snapshot, with nothing after them. Raises why
// it cannot be read; the game is then in no state to play on.
void read_saved_game(game& state, const std::string& file, const level_finder& find_level);
// A state snapshot into the game, the same way.
void read_snapshot(game& state, const std::string& snapshot, const level_finder& find_level);
// Raise what read_saved_game, and going back to the file's snapshot, would raise, by the same
// code, without building a game: the objects are read and let go of, the tables only walked and
// counted. For a save, before it replaces anything. `items` is the item table the game reads
// with.
void check_saved_game(const std::string& file, const item_data& items,
                      const level_finder& find_level);
// read_saved_game and check_saved_game on the file where it lies, without a copy of it: its
// bytes are as they were afterwards, whether it was read or refused.
void read_saved_game_in_place(game& state, std::string& file, const level_finder& find_level);
void check_saved_game_in_place(std::string& file, const item_data& items,
                               const level_finder& find_level);

}  // namespace tarvine::corvel
