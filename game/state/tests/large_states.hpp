#pragma once

// The largest states a saved game holds, each table grown alone as far as the game lets it grow
// (saved_tables::room, the most objects a level holds): game variables named as a script numbers
// them (550,000, a file of 6.5 MB), map cells over a map of 2,000 by 800, flags numbered in each
// of eight levels, and toads in the level up to the most objects a level holds. For the benchmark
// of saves and the tests of what a save takes.

#include <cstdint>
#include <string>

#include "game/script/value.hpp"
#include "game/state/game_interaction.hpp"
#include "game/state/new_game.hpp"
#include "game/state/saved_game.hpp"
#include "game/world/entities/game.hpp"
#include "game/world/monsters/monster.hpp"

namespace tarvine::corvel::testing {

// A new game named `name` in the demo's hall, where the large states are grown, saving as play
// does and with its snapshot taken.
inline void start_hall_game(game& state, const std::string& name) {
    state.enable_auto_save();
    state.set_game_name(name);
    reset_for_new_game(state, 1, 0);
    state.points() = {100, 100, 100, 100};
    state.enter_level("demo/bench_hall", 1);
    start_new_game(state, game_saves(), default_game_hooks());
}

enum class large_table { variables, cells, flags, objects };

// What the table holds, without its count (a share of it may be grown).
inline const char* large_table_name(large_table table) {
    switch (table) {
        case large_table::variables:
            return "game variables";
        case large_table::cells:
            return "triggered cells";
        case large_table::flags:
            return "level flags";
        case large_table::objects:
            return "toads";
    }
    return "";
}

// The table's entries, as the state counts them.
inline std::size_t large_table_entries(game& state, large_table table) {
    switch (table) {
        case large_table::variables:
            return state.game_vars().size();
        case large_table::cells:
            return state.triggered_cells().size();
        case large_table::flags: {
            std::size_t n = 0;
            for (const auto& [level, flags] : state.level_flags())
                n += flags.size();
            return n;
        }
        case large_table::objects:
            return state.objects().size();
    }
    return 0;
}

// With `share` above 1, that share of each table (the toads still fill the level).
inline void grow_large_table(game& state, large_table table, std::int32_t share = 1) {
    switch (table) {
        case large_table::variables:
            for (std::int32_t i = 0; i < 550'000 / share; ++i)
                state.variable(std::to_string(i)) = i % 7;
            break;
        case large_table::cells: {
            // The cells {i % 2000, i / 2000} below the count, column by column: in the set's own
            // order, each goes in without a search.
            const std::int32_t cells = 1'600'000 / share;
            for (std::int32_t x = 0; x < 2000; ++x)
                for (std::int32_t y = 0; y * 2000 + x < cells; ++y)
                    state.triggered_cells().insert({x, y});
            break;
        }
        case large_table::flags:
            for (int level = 0; level < 8; ++level) {
                const std::string name = "demo/level" + std::to_string(level);
                for (std::int32_t f = 0; f < 170'000 / share; ++f)
                    state.level_flags().set(name, f * 4096 + level, true);
            }
            break;
        case large_table::objects:
            for (int i = 0; !state.full(); ++i)
                state.add_object(create_monster(64 + i % 512, 300, "toad", value(0)).get());
            break;
    }
}

}  // namespace tarvine::corvel::testing
