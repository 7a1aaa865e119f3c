#pragma once

// Saved games' files that pass one of the reader's bounds, written field by field as the game
// writes a state: the heroine alone in the demo's bench hall, and one table grown past what a
// saved game's tables may take, as a player meets them in files the game never wrote. Named
// after the tables that first took seconds and hundreds of megabytes to refuse: 3,500,000 game
// variables (a file of 30.5 MB), 4,000,000 triggered map cells (16.9 MB) and 4,000,000 flags of
// one level (16.0 MB); and the minimap's rooms, whose table its own class reads, 6,000,000
// names of three bytes (about 30 MB). For the benchmark of refused loads and the test that they
// are refused early. The demo's data must be mounted: the heroine's inventory is written with
// the item table.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include "game/items/inventory.hpp"
#include "game/script/serialization/serializer.hpp"
#include "game/state/saved_game_file.hpp"
#include "game/world/entities/game.hpp"
#include "game/world/heroine/player.hpp"

namespace tarvine::corvel::testing {

enum class grown_table { variables, cells, flags, minimap };

struct file_over_bound {
    // What the file holds, for reports.
    const char* name;
    grown_table table;
    std::size_t entries;
};

inline constexpr file_over_bound files_over_bounds[] = {
    {"3,500,000 game variables", grown_table::variables, 3'500'000},
    {"4,000,000 map cells", grown_table::cells, 4'000'000},
    {"4,000,000 flags of one level", grown_table::flags, 4'000'000},
    {"6,000,000 minimap rooms", grown_table::minimap, 6'000'000},
};

// A saved game's file written by hand, field by field as the game writes its state: the heroine
// alone in `level`, then what `more_objects` writes (`more_objects_count` objects), and each of
// the tables as its part writes it, count first; a table without a part is written empty.
struct hand_written_state {
    using part = std::function<void(serializer&)>;
    std::uint32_t more_objects_count = 0;
    part more_objects;
    std::string level = "demo/bench_hall";
    // Where the view stood: far from her, the cells of the view she stands in come into it.
    std::int32_t view_x = 0;
    part flags;
    part variables;
    part cells;
    std::string overlay;
    std::int32_t overlay_ticks = 0;
    part minimap;
    part speech_bubbles;
};

inline std::string hand_written_saved_game(const hand_written_state& state) {
    const entity_ref heroine = new Player(80, 368, 2);
    // Written into a string of its own, which the file's prefix then goes in front of: a copy of
    // the tens of megabytes of a table past its bound cost as much again.
    std::string stream;
    serializer out(stream, "savegame");
    const auto table = [&](const hand_written_state::part& p) {
        if (p)
            p(out);
        else
            out.write_uint(0);
    };
    out.write_uint(1 + state.more_objects_count);
    out.write_object(heroine);
    if (state.more_objects)
        state.more_objects(out);
    out.write_int(0).write_int(state.view_x).write_int(0);
    the_game().get_inventory().serialize(out);
    out.write_string(state.level);
    table(state.flags);
    table(state.variables);
    for (int door = 0; door < game::door_count; ++door)
        out.write_int(0);
    out.write_int(20).write_int(20).write_int(10).write_int(10);
    out.write_object(heroine);
    table(state.cells);
    out.write_string(state.overlay).write_int(state.overlay_ticks);
    out.write_string("");
    table(state.minimap);
    out.write_string("").write_int(0);
    table(state.speech_bubbles);
    out.write_string("");
    return wrap_saved_game(std::move(stream));
}

// Minimap rooms of names of three bytes, each of its own: the bytes of i from the lowest, for
// each i below n, in the order the game writes them (by the names' bytes).
inline void write_minimap_rooms(serializer& out, std::size_t n) {
    out.write_uint(static_cast<std::uint32_t>(n));
    for (std::size_t low = 0; low < 256; ++low)
        for (std::size_t middle = 0; middle < 256; ++middle)
            for (std::size_t i = low + (middle << 8); i < n; i += std::size_t{1} << 16)
                out.write_string(std::string{static_cast<char>(i), static_cast<char>(i >> 8),
                                             static_cast<char>(i >> 16)})
                    .write_uint(1);
}

// Variables as a script numbers them, cells over a map 2,000 wide, flags counted from 0, rooms
// of names of three bytes each.
inline std::string saved_game_over_bound(grown_table table, std::size_t n) {
    using t = grown_table;
    hand_written_state state;
    const auto count = static_cast<std::uint32_t>(n);
    if (table == t::flags)
        state.flags = [&](serializer& out) {
            out.write_uint(1).write_string("demo/bench_hall").write_uint(count);
            for (std::size_t f = 0; f < n; ++f)
                out.write_int(static_cast<std::int32_t>(f));
        };
    if (table == t::variables)
        state.variables = [&](serializer& out) {
            out.write_uint(count);
            for (std::size_t i = 0; i < n; ++i)
                out.write_string(std::to_string(i)).write_int(static_cast<std::int32_t>(i % 7));
        };
    if (table == t::cells)
        state.cells = [&](serializer& out) {
            out.write_uint(count);
            for (std::size_t i = 0; i < n; ++i)
                out.write_int(static_cast<std::int32_t>(i % 2000))
                    .write_int(static_cast<std::int32_t>(i / 2000));
        };
    if (table == t::minimap)
        state.minimap = [&](serializer& out) { write_minimap_rooms(out, n); };
    return hand_written_saved_game(state);
}

}  // namespace tarvine::corvel::testing
