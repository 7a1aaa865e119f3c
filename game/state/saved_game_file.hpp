#pragma once

// The saved game's file and what it holds. The file holds a 32-bit little-endian length, then
// that many bytes of one object stream "savegame": the game state, then the last state snapshot
// (itself a whole object stream "state_snapshot" of the game state alone), which "Try again"
// after a death returns to. Saved files are outside input: every failure to read one raises why,
// and what the reader refuses it refuses before it builds the game's tables. Main thread only.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace tarvine::fs {
class path;
}

#include "game/world/entities/game_tables.hpp"

namespace tarvine::corvel {

class Level;
class deserializer;
class entity;
class game;
class item_data;
class serializer;

// The ids of the two streams.
inline constexpr const char* saved_game_stream_id = "savegame";
inline constexpr const char* snapshot_stream_id = "state_snapshot";
// The header this build writes before a snapshot's state.
const std::string& snapshot_stream_header();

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

// The state's stream (a snapshot's: the header "state_snapshot" and the state) made a slice at a
// time, as it stands at the capture's making however the game goes on meanwhile: the objects and
// every small item are written at once, and the four tables (level flags, game variables, map
// cells, minimap rooms, which are all a large state is made of but its objects) are frozen and
// written as they stood a slice per call. One capture at a time: the tables are frozen by it
// until each is written, or it goes. Main thread only; a capture made before the game's state was
// made afresh writes nothing more.
class state_capture {
public:
    // The stream goes in `room`'s memory.
    state_capture(game& state, std::string room);
    ~state_capture();
    state_capture(const state_capture&) = delete;
    state_capture& operator=(const state_capture&) = delete;

    // Writes on until the stream has grown by `bytes` or more, or holds `entries` more entries of
    // the tables, or is whole; whether it is. Raises std::logic_error once the game's state has
    // been made afresh since the capture.
    bool write_some(std::size_t bytes, std::size_t entries = static_cast<std::size_t>(-1));
    bool whole() const noexcept { return piece_ == pieces; }
    // The stream, once whole.
    std::string take();
    // The bytes written so far.
    std::size_t size() const noexcept { return out_.size(); }

private:
    static constexpr int pieces = 7;
    void thaw() noexcept;

    game& state_;
    std::uint64_t held_mark_;
    std::string out_;
    // The small items between the tables, written at the capture: the doors to the heroine, the
    // texts, the speech bubbles.
    std::string doors_to_heroine_;
    std::string texts_;
    std::string bubbles_;
    // The next piece after the objects: flags, variables, doors to heroine, cells, texts,
    // minimap, bubbles.
    int piece_ = 0;
    table_cursor cursor_;
};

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

// A saved game's file made of a snapshot's stream, its state and its snapshot given as streams
// "state_snapshot" of this build (snapshot_stream_header): the file's stream holds the first's
// state and the second whole, put together in one block with the length prefix before them.
std::string saved_game_file_of(std::string_view state, std::string_view snapshot);

// The same a part at a time, so that the file of a large state, tens of megabytes, is copied
// (and its memory first touched) over several of the game's ticks. The two streams must stay
// where they are, unchanged, until the file is whole.
class saved_game_file_maker {
public:
    saved_game_file_maker(std::string_view state, std::string_view snapshot);
    // Copies on until `bytes` more are in, or the file is whole; whether it is.
    bool make_some(std::size_t bytes);
    // The file, once whole.
    std::string take();

private:
    std::array<std::string_view, 4> parts_;
    std::string head_;
    std::string between_;
    std::size_t part_ = 0;
    std::size_t at_ = 0;
    std::string file_;
};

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

// check_snapshot a part at a time, in turns with the running game's ticks: the objects, the
// tables and the minimap's rooms a part per call, the rest in the part that reaches it. What the
// check makes (its objects, the scripts' values they hold) counts apart from the running game
// from one part to the next, so that the game plays on meanwhile with its own bounds as though no
// check were under way; it is let go of once the check is over, refused or dropped. The stream
// must stay where it is, unchanged, while the check lives. Main thread only.
class snapshot_check {
public:
    snapshot_check(std::string_view snapshot, const item_data& items, level_finder find_level);
    ~snapshot_check();
    snapshot_check(const snapshot_check&) = delete;
    snapshot_check& operator=(const snapshot_check&) = delete;

    // Reads on until `bytes` more of the stream are read, or `entries` more entries (of the
    // tables, the objects and what they hold), or what loading would build of them takes `memory`
    // more, or it is whole; whether it is. Raises what check_snapshot would, after which the
    // check is over.
    bool check_some(std::size_t bytes, std::size_t entries, std::size_t memory);
    // How far it has read: for tests.
    std::size_t bytes_read() const noexcept;

private:
    struct reading;
    // What it has read and holds; none once the check is over.
    std::unique_ptr<reading> reading_;
    std::size_t size_;
    bool refused_ = false;
};
// read_saved_game and check_saved_game on the file where it lies, without a copy of it: its
// bytes are as they were afterwards, whether it was read or refused.
void read_saved_game_in_place(game& state, std::string& file, const level_finder& find_level);
void check_saved_game_in_place(std::string& file, const item_data& items,
                               const level_finder& find_level);

}  // namespace tarvine::corvel
