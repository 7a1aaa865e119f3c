#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "game/world/entities/game_tables.hpp"
#include "game/world/entities/table_freeze.hpp"

namespace tarvine::corvel {

class game;

// The state's stream (a snapshot's: the header "state_snapshot" and the state) made a slice at a
// time, as it stands at the capture's making however the game goes on meanwhile: the objects and
// every small item are written at once, and the four tables (level flags, game variables, map
// cells, minimap rooms, which are all a large state is made of but its objects) are frozen and
// written as they stood a slice per call. One capture at a time: the tables are frozen by it, all
// four or none, until each is written, or it goes. Main thread only; a capture made before the
// game's state was made afresh writes nothing more.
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
    // The small items between the tables, written at the capture.
    struct between_tables {
        std::string doors_to_heroine;
        std::string texts;
        std::string bubbles;
    };
    // Writes the head (the objects and what comes before the tables) into `out`; the small items
    // between the tables apart.
    static between_tables write_head(const game& state, std::string& out);

    game& state_;
    std::uint64_t held_mark_;
    std::string out_;
    between_tables between_;
    // The next piece after the objects: flags, variables, doors to heroine, cells, texts,
    // minimap, bubbles.
    int piece_ = 0;
    table_cursor cursor_;
    // Frozen last, once what the capture writes at once is written, as the game stands at the
    // same moment: a freeze that fails leaves no table frozen, and the rest goes with it.
    table_freeze<level_flag_table, game_variables, triggered_cell_set, minimap_table> frozen_;
};

}  // namespace tarvine::corvel
