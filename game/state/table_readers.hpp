#pragma once

// The readers of the game state's four tables in a saved stream (level flags, game variables,
// map cells; the minimap reads its own), whole or a part at a time. Each reads into its target
// or, without one, only walks the table: every count, length and charge as when it is kept, so
// that a save is checked by the reader's own code without a second copy of the running game's
// tables beside it.

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "game/script/serialization/deserializer.hpp"
#include "game/state/read_slice.hpp"
#include "game/world/entities/game_tables.hpp"
#include "game/world/entities/saved_tables.hpp"

namespace tarvine::corvel {

using level_flag_sets = std::map<std::string, std::set<std::int32_t>, std::less<>>;
using string_int_map = std::map<std::string, std::int32_t, std::less<>>;

// Both empty the map first; of two entries with one key the first wins.
void read_level_flag_sets(deserializer& in, level_flag_sets& target);
void read_string_map(deserializer& in, string_int_map& target);

inline std::uint32_t read_count(deserializer& in) {
    std::uint32_t count = 0;
    in.read_int(count);
    return count;
}

inline std::int32_t read_int(deserializer& in) {
    std::int32_t v = 0;
    in.read_int(v);
    return v;
}

// How far a table (or the objects) has been read.
struct table_place {
    bool counted = false;
    std::uint32_t left = 0;
    // Of the level flags: the level whose flags are being read, with the flags left of it, what
    // its entry counts with its first flag, and the flags kept so far.
    bool in_level = false;
    std::string_view level;
    std::uint32_t flags_left = 0;
    std::size_t level_entry = 0;
    std::set<std::int32_t> flags;
};

// Each reader hands what it read to `keep`, or with none (nullptr) only walks the table, and
// counts each entry with `bound` before it is charged or kept, from `place` on until the slice
// is over; whether the table was read whole. Of two entries with one key the one kept first
// wins.
template <typename Bound, typename Keep>
bool read_flag_sets(deserializer& in, Bound& bound, Keep keep, table_place& place,
                    read_slice& slice) {
    constexpr bool kept = !std::is_same_v<Keep, std::nullptr_t>;
    using level_flags = level_flag_sets::value_type;
    if (!place.counted) {
        place.left = read_count(in);
        place.counted = true;
    }
    for (;;) {
        if (!place.in_level) {
            if (place.left == 0)
                return true;
            --place.left;
            place.level = in.read_string_bytes();
            in.charge(deserializer::node_bytes<level_flags> +
                      deserializer::string_bytes(place.level.size()));
            // The level's entry counts with its first flag: one with none is not kept, as in the
            // game, where games saved before held one for each level entered.
            place.level_entry = saved_tables::level(place.level);
            place.flags_left = read_count(in);
            place.in_level = true;
        }
        while (place.flags_left > 0) {
            --place.flags_left;
            const std::int32_t flag = read_int(in);
            bound.add(std::exchange(place.level_entry, 0) + saved_tables::flag(flag));
            in.charge(deserializer::node_bytes<std::int32_t>);
            // In the order the game writes them, each goes in at the end without a search.
            if constexpr (kept)
                place.flags.insert(place.flags.end(), flag);
            if (place.flags_left > 0 && slice.entry_read())
                return false;
        }
        if constexpr (kept)
            keep(place.level, std::exchange(place.flags, {}));
        place.in_level = false;
        if (place.left > 0 && slice.entry_read())
            return false;
    }
}

template <typename Bound, typename Keep>
bool read_variables(deserializer& in, Bound& bound, Keep keep, table_place& place,
                    read_slice& slice) {
    using entry = string_int_map::value_type;
    if (!place.counted) {
        place.left = read_count(in);
        place.counted = true;
    }
    while (place.left > 0) {
        --place.left;
        const std::string_view name = in.read_string_bytes();
        bound.add_variable(name);
        in.charge(deserializer::node_bytes<entry> + deserializer::string_bytes(name.size()));
        const std::int32_t value = read_int(in);
        if constexpr (!std::is_same_v<Keep, std::nullptr_t>)
            keep(name, value);
        if (place.left > 0 && slice.entry_read())
            return false;
    }
    return true;
}

template <typename Bound, typename Keep>
bool read_cells(deserializer& in, Bound& bound, Keep keep, table_place& place, read_slice& slice) {
    if (!place.counted) {
        place.left = read_count(in);
        place.counted = true;
    }
    while (place.left > 0) {
        --place.left;
        const std::int32_t x = read_int(in);
        const std::int32_t y = read_int(in);
        bound.add_cell(x, y);
        in.charge(deserializer::node_bytes<map_cell_position>);
        if constexpr (!std::is_same_v<Keep, std::nullptr_t>)
            keep(map_cell_position{x, y});
        if (place.left > 0 && slice.entry_read())
            return false;
    }
    return true;
}

}  // namespace tarvine::corvel
