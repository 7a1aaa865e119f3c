#pragma once

// The saved form of the running game and the moments it is written and read. A saved game's file
// holds a 32-bit little-endian length, then that many bytes of one object stream "savegame": the
// game state, then the last state snapshot (itself a whole object stream "state_snapshot" of the
// game state alone), which "Try again" after a death returns to. Saved files are outside input:
// every failure to read one is logged, ends the game and leaves the file as it was. Main thread
// only; the file writes go to the per-user directory's writer thread.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

namespace tarvine::fs {
class path;
}

namespace tarvine::corvel {

class Level;
class deserializer;
class game;
class serializer;

using level_finder = std::function<std::shared_ptr<const Level>(const std::string&)>;

// The game state in stream order; the reader takes older stream versions too.
void serialize_state(const game& state, serializer& out);
// Objects are read one by one; a null or non-entity object, or a player that is not the
// heroine, is a stream error. The level named is fetched and made current without being
// activated again.
void deserialize_state(game& state, deserializer& in, const level_finder& find_level);

// Both empty the map first; of two entries with one key the first wins.
void read_level_flag_sets(deserializer& in,
                          std::map<std::string, std::set<std::int32_t>, std::less<>>& target);
void read_string_map(deserializer& in, std::map<std::string, std::int32_t, std::less<>>& target);

// The largest saved game's file the game reads, far above any it writes (a crowded level saves
// in tens of kilobytes): a larger file is refused before a byte of it is read.
inline constexpr std::uint64_t max_saved_game_bytes = std::uint64_t{32} << 20;

// Hit points, magic points and their maxima are read within [0, max_saved_points].
inline constexpr std::int32_t max_saved_points = 1'000'000;

// The length-prefixed file content around a stream, and back; refused (false) when the prefix
// promises more than the data holds or the data goes on past it.
std::string wrap_saved_game(const std::string& stream);
bool unwrap_saved_game(const std::string& file, std::string& stream);
// Whether the file is a saved game this build can open, as far as its prefix and header tell.
bool has_saved_game_header(const std::string& file);

class saved_games {
public:
    explicit saved_games(game& state, level_finder find_level);

    // Writes the game to the file of its name. Refused (logged) while saving is off, without a
    // heroine or after the game ended; a dead heroine's game is first put back to its snapshot.
    void auto_save();
    // The same, returning once the file is on disk: for the save the player quits on. A write
    // that fails raises std::filesystem::filesystem_error naming the saved game's file and the
    // reason; a refused save (as above) writes nothing and returns.
    void save_and_wait();
    // The state becomes the new snapshot, then the game is saved.
    void take_state_snapshot();
    // False, with the game ended and nothing written, when there is no snapshot or it cannot
    // be read.
    bool restore_state_snapshot();
    // Whether a game is in progress afterwards; a file that cannot be read is logged, the game
    // ended and the file left alone.
    bool load_saved_game(const std::string& name);
    // Why the last load failed, as the player is told it.
    const std::string& load_error() const { return load_error_; }
    // The same for a saved game's file name; a name that is not one raises
    // "Illegal savegame file name".
    bool load_saved_game_file(const std::string& file_name);
    // The same from any file, such as the copy the last save replaced ("FILE.bak"): the game
    // takes the name, so that its next save mends the game's own file.
    bool load_file(const std::string& name, const fs::path& file);

private:
    std::string state_stream(const char* id) const;
    // The file's bytes, or nothing when saving is refused now.
    std::optional<std::string> saved_file();

    game& state_;
    level_finder find_level_;
    std::string load_error_;
};

// The program's game with the level library.
saved_games& game_saves();

}  // namespace tarvine::corvel
