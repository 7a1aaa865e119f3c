#pragma once

// The names a monster's handlers may use beyond the general built-ins: the monster's own members,
// reached through the monster as self, and twelve built-ins of the monster context that look at
// the heroine and draw.

#include <cstdint>

#include "game/script/general_builtins.hpp"
#include "game/script/symbol_table.hpp"

namespace tarvine::corvel {

// Compiled handlers refer to these by index, so the order is fixed.
enum class monster_builtin : std::uint32_t {
    player_is_below = general_builtin_count,
    face_player,
    horiz_player_dist,
    vert_player_dist,
    facing_player,
    player_facing_self,
    draw_bar,
    draw_thread,
    there_is_no_inferno,
    player_ducking,
    intersects_player,
    event,
};

// Built on the first use and shared by every monster handler.
const symbol_table& monster_symbol_table();

}  // namespace tarvine::corvel
