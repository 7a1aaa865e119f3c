#include "game/state/saved_game_file.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <stdexcept>
#include <string_view>

#include "game/items/inventory.hpp"
#include "game/script/script_memory.hpp"
#include "game/script/serialization/deserializer.hpp"
#include "game/world/entities/game.hpp"
#include "tarvine/fs/path.hpp"

namespace tarvine::corvel {

std::string wrap_saved_game(std::string stream) {
    const auto n = static_cast<std::uint32_t>(stream.size());
    const char prefix[saved_game_prefix_bytes] = {
        static_cast<char>(n & 0xff), static_cast<char>((n >> 8) & 0xff),
        static_cast<char>((n >> 16) & 0xff), static_cast<char>(n >> 24)};
    // In place: the stream of a large game is tens of megabytes, and a copy of it in fresh
    // memory cost more than moving it along.
    stream.insert(0, prefix, saved_game_prefix_bytes);
    return stream;
}

namespace {

// Whether the file's length prefix promises exactly the rest of it.
bool stream_length_fits(const std::string& file) {
    if (file.size() < saved_game_prefix_bytes)
        return false;
    std::uint32_t n = 0;
    for (std::size_t i = 0; i < saved_game_prefix_bytes; ++i)
        n |= std::uint32_t{static_cast<unsigned char>(file[i])} << (8 * i);
    return n == file.size() - saved_game_prefix_bytes;
}

}  // namespace

bool unwrap_saved_game(const std::string& file, std::string& stream) {
    if (!stream_length_fits(file))
        return false;
    stream = file.substr(saved_game_prefix_bytes);
    return true;
}

bool has_saved_game_header(const std::string& file) {
    if (file.size() > max_saved_game_bytes || !stream_length_fits(file))
        return false;
    try {
        // Read where it lies: the stream of a backup is megabytes, and only its header counts.
        deserializer header(std::string_view(file).substr(saved_game_prefix_bytes),
                            saved_game_stream_id);
    } catch (const deserializer::error&) {
        return false;
    }
    return true;
}

std::string read_saved_game_file(const fs::path& file) {
    if (const auto size = file.file_size(); size && size->size > max_saved_game_bytes)
        throw std::runtime_error("Saved game file too large");
    std::string bytes = file.read();
    // It may have grown since it was measured.
    if (bytes.size() > max_saved_game_bytes)
        throw std::runtime_error("Saved game file too large");
    return bytes;
}

namespace {

// A snapshot read into the game, or only checked.
void read_snapshot_into(game* into, std::string_view snapshot, const item_data& items,
                        const level_finder& find_level) {
    // The scripts' values it holds were within their budget when it was taken, whatever the game
    // it replaces or stands beside holds now.
    const script_memory::apart counted_apart;
    deserializer in(snapshot, snapshot_stream_id);
    in.set_memory_budget(saved_game_memory_budget(snapshot.size()));
    // What the stream does not hold is as a new game has it, and the world objects read count in
    // the game they make, not in the one they replace; the random sequence goes on.
    if (into)
        into->start_from_snapshot();
    read_state(in, into, items, find_level);
    if (in.bytes_left() != 0)
        throw deserializer::error(bytes_after_end);
}

// The stream of a saved game's file, read where it lies: its length prefix is taken off the
// front while this lives and put back after, within the string's room, so that a load holds the
// file's bytes once rather than beside a copy of them.
class stream_in_place {
public:
    explicit stream_in_place(std::string& file) : file_(file), file_bytes_(file.size()) {
        if (!stream_length_fits(file))
            throw std::runtime_error("Error reading savegame file");
        std::copy_n(file.begin(), saved_game_prefix_bytes, prefix_.begin());
        file.erase(0, saved_game_prefix_bytes);
    }
    ~stream_in_place() { file_.insert(0, prefix_.data(), saved_game_prefix_bytes); }
    stream_in_place(const stream_in_place&) = delete;
    stream_in_place& operator=(const stream_in_place&) = delete;

    const std::string& stream() const noexcept { return file_; }
    std::size_t file_bytes() const noexcept { return file_bytes_; }

private:
    std::string& file_;
    std::size_t file_bytes_;
    std::array<char, saved_game_prefix_bytes> prefix_{};
};

// The state and the snapshot into the game, or with none only checked, the snapshot too, as
// going back to it would read it.
void read_stream(game* into, const stream_in_place& file, const item_data& items,
                 const level_finder& find_level) {
    deserializer in(file.stream(), saved_game_stream_id);
    in.set_memory_budget(saved_game_memory_budget(file.file_bytes()));
    in.charge(file.file_bytes());
    if (into)
        into->start_afresh();
    // The game never saves without her, so such a file was made elsewhere: there is no game to
    // go on with, and the player is told so rather than nothing.
    if (!read_state(in, into, items, find_level))
        throw std::runtime_error("No heroine in the saved game");
    const std::string_view snapshot_bytes = in.read_string_bytes();
    if (in.bytes_left() != 0)
        throw deserializer::error(bytes_after_end);
    // The snapshot's own copy, which the game keeps; a check reads it where it lies in the
    // stream, within what loading would take.
    in.charge(snapshot_bytes.size());
    if (into)
        into->set_state_snapshot(std::string(snapshot_bytes));
    else if (!snapshot_bytes.empty())
        // Checked when loaded too: a game whose snapshot the reader refuses could never be
        // saved.
        read_snapshot_into(nullptr, snapshot_bytes, items, find_level);
}

// A saved game's file read into the game, or only checked. Its prefix is taken off for as long
// as it is read.
void read_saved_game_into(game* into, std::string& file, const item_data& items,
                          const level_finder& find_level) {
    if (file.size() > max_saved_game_bytes)
        throw std::runtime_error("Saved game file too large");
    // As for a snapshot: what was within the budget when written is not refused for what the
    // running game holds beside it.
    const script_memory::apart counted_apart;
    const stream_in_place stream(file);
    // The whole file is checked first, by the same code without building a game: a file is
    // refused at the first bound it passes, having built none of the game's tables, so that a
    // file of tens of megabytes is refused in a fraction of a second and in little more memory
    // than its own bytes. Only a file that reads whole is read into the game.
    read_stream(nullptr, stream, items, find_level);
    if (into)
        read_stream(into, stream, items, find_level);
}

}  // namespace

void read_saved_game_in_place(game& state, std::string& file, const level_finder& find_level) {
    read_saved_game_into(&state, file, state.get_inventory().table(), find_level);
}

void check_saved_game_in_place(std::string& file, const item_data& items,
                               const level_finder& find_level) {
    read_saved_game_into(nullptr, file, items, find_level);
}

void read_snapshot(game& state, const std::string& snapshot, const level_finder& find_level) {
    read_snapshot_into(&state, snapshot, state.get_inventory().table(), find_level);
}

void read_saved_game(game& state, const std::string& file, const level_finder& find_level) {
    std::string bytes = file;
    read_saved_game_in_place(state, bytes, find_level);
}

void check_saved_game(const std::string& file, const item_data& items,
                      const level_finder& find_level) {
    std::string bytes = file;
    read_saved_game_into(nullptr, bytes, items, find_level);
}

}  // namespace tarvine::corvel
