#pragma once

// An overland level drawn as text, one character per 32-pixel cell, made the game's current
// level:
//   '.' land (map code 0), '5' land of code 5, '~' water (13), '^' passable only on the dragon
//   (14), '#' impassable (15), 'D' a door or event cell (0x20), 'A' an arrival cell (0x12).

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "game/world/entities/game.hpp"
#include "game/world/tests/level_fixture.hpp"

namespace tarvine::corvel::testing {

inline std::uint8_t overland_code_of(char c) {
    switch (c) {
        case '.':
            return 0;
        case '5':
            return 5;
        case '~':
            return 13;
        case '^':
            return 14;
        case '#':
            return 15;
        case 'D':
            return 0x20;
        case 'A':
            return 0x12;
        default:
            throw std::logic_error(std::string("no such overland cell: ") + c);
    }
}

// `level_lines` are more level commands, such as an "on step:" handler.
inline std::shared_ptr<const Level> overland_level(const std::vector<std::string>& rows,
                                                   const std::string& level_lines = "") {
    std::vector<coded_cell> codes;
    for (std::size_t y = 0; y < rows.size(); ++y)
        for (std::size_t x = 0; x < rows[y].size(); ++x)
            codes.push_back({static_cast<std::int32_t>(x), static_cast<std::int32_t>(y),
                             overland_code_of(rows[y][x])});
    const auto map = plain_map(static_cast<std::int32_t>(rows.front().size()),
                               static_cast<std::int32_t>(rows.size()), 32, codes);
    return room_of("room hall:\n    layer map primary\n    overland\n" + level_lines,
                   {{"map", map}});
}

// Empties the game and makes the drawn overland level current.
inline void enter_overland_level(const std::vector<std::string>& rows,
                                 const std::string& level_lines = "") {
    game& state = the_game();
    state.end_game();
    state.set_current_level(overland_level(rows, level_lines));
    state.set_current_level_name("overland/hall");
}

// The pixel at the centre of a cell.
constexpr std::int32_t cell_centre(std::int32_t cell) {
    return cell * 32 + 16;
}

}  // namespace tarvine::corvel::testing
