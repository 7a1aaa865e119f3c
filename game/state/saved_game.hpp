#pragma once

// The saved form of the running game and the moments it is written and read. A saved game's file
// holds a 32-bit little-endian length, then that many bytes of one object stream "savegame": the
// game state, then the last state snapshot (itself a whole object stream "state_snapshot" of the
// game state alone), which "Try again" after a death returns to. Saved files are outside input:
// every failure to read one is logged, ends the game and leaves the file as it was. What the game
// writes it reads back as it was: the writer refuses, before it replaces anything, a state that
// the reader would refuse. Main thread only; the file writes go to the per-user directory's
// writer thread.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace tarvine::fs {
class path;
}

namespace tarvine::corvel {

class Level;
class deserializer;
class entity;
class game;
class item_data;
class serializer;

using level_finder = std::function<std::shared_ptr<const Level>(const std::string&)>;

// The game state in stream order; the reader takes older stream versions too. Objects no longer
// in play (let go of during the tick, as the heroine a change of level replaces) are not written;
// the heroine always is.
void serialize_state(const game& state, serializer& out);
// The same with the object list given, as it is written.
void serialize_state(const game& state, const std::vector<const entity*>& objects, serializer& out);
// Objects are read one by one; a null or non-entity object, more objects than a level holds, or a
// heroine who is not in the object list exactly once is a stream error. The level named is
// fetched and made current without being activated again.
void deserialize_state(game& state, deserializer& in, const level_finder& find_level);

// Both empty the map first; of two entries with one key the first wins.
void read_level_flag_sets(deserializer& in,
                          std::map<std::string, std::set<std::int32_t>, std::less<>>& target);
void read_string_map(deserializer& in, std::map<std::string, std::int32_t, std::less<>>& target);

// The largest saved game's file the game reads or writes, far above what a game of the demo
// saves (a crowded level saves in tens of kilobytes): a larger file is refused before a byte of
// it is read, and a larger state is not written.
inline constexpr std::uint64_t max_saved_game_bytes = std::uint64_t{32} << 20;
// The most one state takes in a saved game, the snapshot's as the running one's: half the file,
// less room for the header. The running game cannot pass it (what scripts keep, the tables and the
// objects each have a bound that leaves room for the others), and the reader refuses a state
// that takes more, or whose objects or tables take more than the game lets them, so that a game
// loaded can grow as far as one played.
inline constexpr std::size_t max_state_bytes = (max_saved_game_bytes - (64 << 10)) / 2;
// What reading a saved game of that many bytes may take in memory: 16 times its size and 64 MiB,
// whatever its tables hold. A stream that would take more is refused as it is read.
std::size_t saved_game_memory_budget(std::size_t file_bytes);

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
// Raise what read_saved_game, and going back to the file's snapshot, or read_snapshot would raise,
// by the same code, without building a game: the objects are read and let go of, the tables only
// walked and counted. For a save, before it replaces anything. `items` is the item table the
// game reads with.
void check_saved_game(const std::string& file, const item_data& items,
                      const level_finder& find_level);
void check_snapshot(const std::string& snapshot, const item_data& items,
                    const level_finder& find_level);

// A save that could not be made: the file it was for and why, as the player is told; `refused`
// when the state could not be saved as it is, rather than the disk failing to take it.
class save_error : public std::runtime_error {
public:
    save_error(std::string file, std::string reason, bool refused)
        : std::runtime_error(file + ": " + reason),
          file_(std::move(file)),
          reason_(std::move(reason)),
          refused_(refused) {}
    const std::string& file() const noexcept { return file_; }
    const std::string& reason() const noexcept { return reason_; }
    bool refused() const noexcept { return refused_; }

private:
    std::string file_;
    std::string reason_;
    bool refused_;
};

class saved_games {
public:
    explicit saved_games(game& state, level_finder find_level);

    // Writes the game to the file of its name, without waiting for the disk. Refused (logged)
    // while saving is off, without a heroine or after the game ended; a dead heroine's game is
    // first put back to its snapshot. A state that could not be read back, or a write that
    // fails, leaves the file and its ".bak" as they were: it is logged once and reported by
    // trouble() until a save succeeds. A state the file already holds is not written again, so
    // that ".bak" keeps the save before it.
    void auto_save();
    // The same, returning once the file is on disk: for the save the player quits on. A state
    // that cannot be saved or a write that fails raises save_error; a save refused as above
    // writes nothing and returns.
    void save_and_wait();
    // The state becomes the new snapshot, then the game is saved. A state that could not be read
    // back keeps the snapshot before it.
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

    // Why the last save failed, as the player reads it ("FILE: reason"), or empty once a save
    // has succeeded. Asks the writer how the save under way went: a save that reached the disk
    // is logged ("Saved game ..."), one that failed is logged once.
    const std::string& trouble();

private:
    struct written_file {
        std::string game_name;
        std::string bytes;
        // What the log says once the file is in place.
        std::string log_line;
    };

    std::string state_stream(const char* id) const;
    // The file's bytes, or nothing when saving is refused now. Raises save_error when the state
    // could not be written.
    std::optional<std::string> saved_file();
    // Why the reader would refuse the file, or empty. Read where it lies, and left as it was.
    std::string refusal(std::string& file) const;
    // Raises save_error, reported, when the reader would refuse the file: checked before the
    // bytes go to the disk, and only then (what is on disk or on its way was checked).
    void refuse_unreadable(std::string& file);
    // The saved game's own file, as the player knows it.
    std::string file_name_shown() const;
    // Whether the file of the game already holds the bytes.
    bool on_disk(const std::string& bytes) const;
    // The save's record as the state is now.
    written_file record(std::string bytes) const;
    void report_failure(const std::string& reason);
    void report_saved(const written_file& file);

    game& state_;
    level_finder find_level_;
    std::string load_error_;
    std::string trouble_;
    std::string trouble_reason_;
    // The last file known to be on disk, and the one on its way there.
    std::optional<written_file> stored_;
    std::optional<written_file> queued_;
};

// The program's game with the level library.
saved_games& game_saves();

}  // namespace tarvine::corvel
