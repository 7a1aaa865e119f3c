#pragma once

// What the game's tables take in a saved game, counted afresh from what they hold, entry by
// entry: the tests compare the count each table keeps as it changes with it; and tables filled
// to a size, to the byte.

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "game/world/entities/game.hpp"
#include "game/world/entities/saved_tables.hpp"

namespace tarvine::corvel::testing {

inline std::size_t recounted_table_bytes(const game& g) {
    std::size_t bytes = saved_tables::empty_tables;
    for (const auto& [name, value] : g.game_vars())
        bytes += saved_tables::variable(name);
    for (const auto& [name, flags] : g.level_flags()) {
        bytes += saved_tables::level(name);
        for (const std::int32_t f : flags)
            bytes += saved_tables::flag(f);
    }
    bytes += saved_tables::minimap(g.minimap().state());
    for (const auto& [x, y] : g.triggered_cells())
        bytes += saved_tables::cell(x, y);
    return bytes;
}

// Game variables of long names, as scripts name them, until the tables take exactly `bytes`.
inline void fill_tables_to(game& state, std::size_t bytes) {
    // A name of 64 to 8,191 bytes takes its length and 7.
    const auto variable_of = [](std::size_t length) { return length + 7; };
    for (int i = 0; state.saved_table_bytes() + variable_of(8000) + variable_of(64) <= bytes; ++i)
        state.variable("fill" + std::to_string(i) + std::string(8000 - 10, 'v')) = 1;
    const std::size_t left = bytes - state.saved_table_bytes();
    ASSERT_GE(left, variable_of(64));
    state.variable("last" + std::string(left - variable_of(0) - 4, 'v')) = 1;
    ASSERT_EQ(state.saved_table_bytes(), bytes);
}

}  // namespace tarvine::corvel::testing
