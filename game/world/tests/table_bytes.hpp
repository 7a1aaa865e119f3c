#pragma once

// What the game's tables take in a saved game, counted afresh from what they hold, entry by
// entry: the tests compare the count each table keeps as it changes with it.

#include <cstddef>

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

}  // namespace tarvine::corvel::testing
