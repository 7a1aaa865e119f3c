#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "game/state/state_reader.hpp"

namespace tarvine::corvel {

class item_data;

// Raises what reading the snapshot into the game would, by the same code, without building a
// game: the objects are read and let go of, the tables only walked and counted. For a save,
// before it replaces anything. `items` is the item table the game reads with.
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
    // How far it has read, in bytes and in entries, and what loading would build of what it has
    // read, as its last part ended: for tests.
    std::size_t bytes_read() const noexcept;
    std::size_t entries_read() const noexcept { return entries_read_; }
    std::size_t memory_built() const noexcept { return memory_built_; }

private:
    struct reading;
    // What it has read and holds; none once the check is over.
    std::unique_ptr<reading> reading_;
    std::size_t size_;
    std::size_t entries_read_ = 0;
    std::size_t memory_built_ = 0;
    bool refused_ = false;
};

}  // namespace tarvine::corvel
