#pragma once

// The game state read from its stream (state_writer.hpp writes it): into a game, or with none only
// checked, by the same code. Saved streams are outside input: what the reader refuses it refuses
// by raising deserializer::error, or std::runtime_error for a level it cannot find, before it
// changes a game.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game/items/inventory.hpp"
#include "game/minimap/minimap_state.hpp"
#include "game/state/level_finder.hpp"
#include "game/state/read_slice.hpp"
#include "game/state/table_bytes.hpp"
#include "game/state/table_readers.hpp"
#include "game/world/entities/game.hpp"

namespace tarvine::corvel {

class item_data;

// What a stream that goes on past what it holds is refused with.
inline constexpr const char* bytes_after_end = "bytes after the end of the saved game";

// Objects are read one by one; a null or non-entity object, more objects than a level holds, or a
// heroine who is not in the object list exactly once is a stream error. The level named is
// fetched and made current without being activated again.
void deserialize_state(game& state, deserializer& in, const level_finder& find_level);

// The state into the game, or with none only checked: the objects are read by their own
// loaders, which check them, and let go of with the stream; the game's tables are walked; the
// rest goes into pieces of its own that are dropped. What is refused is refused either way.
// Read whole at once, or a slice at a time (a check beside the running game): its objects, its
// tables and the minimap's rooms a slice at a time, the rest in the slice that reaches it.
class state_reader {
public:
    state_reader(deserializer& in, game* into, const item_data& items,
                 const level_finder& find_level)
        : in_(in),
          into_(into),
          items_(items),
          find_level_(find_level),
          version_(in.version),
          state_start_(in.bytes_left()) {}

    // Reads on until the slice is over or the state is read; whether it is, and then put into
    // the game.
    bool read_some(read_slice& slice);
    bool whole() const noexcept { return step_ == step::done; }
    // Once whole: whether the state has a heroine.
    bool has_heroine() const noexcept { return player_ != nullptr; }

private:
    enum class step : std::uint8_t {
        objects,
        head,
        level_flags,
        variables,
        heroine,
        cells,
        overlay,
        minimap,
        rest,
        done
    };

    // Each a part of its piece, or the rest of it: whether it is read whole.
    bool read_objects(read_slice& slice);
    bool read_level_flags(read_slice& slice);
    bool read_game_variables(read_slice& slice);
    bool read_map_cells(read_slice& slice);
    void read_head();
    void read_heroine();
    void read_overlay();
    void read_rest();
    void put_into_game();
    // The state's bytes so far.
    std::size_t read_bytes() const noexcept { return state_start_ - in_.bytes_left(); }
    // On to the next piece, from its start.
    void next(step piece) noexcept {
        step_ = piece;
        place_ = {};
    }

    deserializer& in_;
    game* into_;
    const item_data& items_;
    const level_finder& find_level_;
    std::int32_t version_;
    std::size_t state_start_;
    step step_ = step::objects;
    table_place place_;
    minimap_state::skip_place minimap_place_;
    // The tables, counted as the running game counts them.
    table_bytes tables_;
    std::vector<entity_ref> objects_;
    // An object is being read in parts.
    bool reading_object_ = false;
    std::int32_t frame_ = 0;
    std::int32_t view_x_ = 0;
    std::int32_t view_y_ = 0;
    std::optional<inventory> checked_items_;
    std::string level_name_;
    std::array<std::int32_t, game::door_count> doors_{};
    player_points points_;
    entity_ref player_;
    std::string overlay_;
    std::int32_t overlay_time_ = 0;
    std::string location_;
    speech_bubble_list bubbles_;
    std::shared_ptr<const Level> level_;
};

// The state read whole; whether it has a heroine (in the game, where it was read into one).
bool read_state(deserializer& in, game* into, const item_data& items,
                const level_finder& find_level);

}  // namespace tarvine::corvel
