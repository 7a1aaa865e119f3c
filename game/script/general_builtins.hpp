#pragma once

// The 41 general built-in functions and variables, the same in every kind of script. Compiled
// scripts refer to them by index, so their order is fixed and entries are only ever added at
// the end; a context for a kind of script with more built-ins numbers those from
// general_builtin_count on.

#include <array>
#include <cstdint>

namespace tarvine::corvel {

enum class builtin_id : std::uint32_t {
    arg,
    rand,
    abs,
    player_has,
    set_flag,
    create_monster,
    story_box,
    player_receive,
    player_equip,
    enter_level,
    min,
    max,
    clear_level_flags,
    div_round,
    save_game_state,
    story_box_menu,
    play_cutscene,
    end_game,
    mmp,
    mhp,
    create_corpse,
    create_monster_with_id,
    create_item,
    player,
    player_has_equipped,
    open_door,
    create_transfer_point,
    create_boat,
    create_dragon,
    pow,
    game_frame,
    is_current_level_overland,
    get_objects_in,
    get_objects,
    create_flying_transfer_point,
    set_overlay_text,
    set_room,
    buy_menu,
    sell_menu,
    player_unequip,
    log,
};

struct general_builtin {
    builtin_id id;
    const char* name;
    bool is_variable;  // read like a call without arguments, and assignable
    std::int32_t min_args;
    std::int32_t max_args;  // 1000: no practical bound
};

inline constexpr std::int32_t unbounded_args = 1000;

inline constexpr std::array<general_builtin, 41> general_builtins{{
    {builtin_id::arg, "arg", true, 0, 0},
    {builtin_id::rand, "rand", false, 1, 1},
    {builtin_id::abs, "abs", false, 1, 1},
    {builtin_id::player_has, "player_has", false, 1, 1},
    {builtin_id::set_flag, "set_flag", false, 1, 1},
    {builtin_id::create_monster, "create_monster", false, 3, 4},
    {builtin_id::story_box, "story_box", false, 2, 4},
    {builtin_id::player_receive, "player_receive", false, 1, 2},
    {builtin_id::player_equip, "player_equip", false, 1, 1},
    {builtin_id::enter_level, "enter_level", false, 2, 2},
    {builtin_id::min, "min", false, 2, unbounded_args},
    {builtin_id::max, "max", false, 2, unbounded_args},
    {builtin_id::clear_level_flags, "clear_level_flags", false, 0, 1},
    {builtin_id::div_round, "div_round", false, 2, 2},
    {builtin_id::save_game_state, "save_game_state", false, 0, 0},
    {builtin_id::story_box_menu, "story_box_menu", false, 3, unbounded_args},
    {builtin_id::play_cutscene, "play_cutscene", false, 1, 1},
    {builtin_id::end_game, "end_game", false, 0, 0},
    {builtin_id::mmp, "mmp", true, 0, 0},
    {builtin_id::mhp, "mhp", true, 0, 0},
    {builtin_id::create_corpse, "create_corpse", false, 7, 7},
    {builtin_id::create_monster_with_id, "create_monster_with_id", false, 4, 5},
    {builtin_id::create_item, "create_item", false, 4, 7},
    {builtin_id::player, "player", false, 0, 0},
    {builtin_id::player_has_equipped, "player_has_equipped", false, 1, 1},
    {builtin_id::open_door, "open_door", false, 1, 1},
    {builtin_id::create_transfer_point, "create_transfer_point", false, 5, 11},
    {builtin_id::create_boat, "create_boat", false, 2, 2},
    {builtin_id::create_dragon, "create_dragon", false, 2, 2},
    {builtin_id::pow, "pow", false, 2, 2},
    {builtin_id::game_frame, "game_frame", false, 0, 0},
    {builtin_id::is_current_level_overland, "is_current_level_overland", false, 0, 0},
    {builtin_id::get_objects_in, "get_objects_in", false, 4, 4},
    {builtin_id::get_objects, "get_objects", false, 0, 0},
    {builtin_id::create_flying_transfer_point, "create_flying_transfer_point", false, 5, 11},
    {builtin_id::set_overlay_text, "set_overlay_text", false, 1, 2},
    {builtin_id::set_room, "set_room", false, 2, 2},
    {builtin_id::buy_menu, "buy_menu", false, 1, unbounded_args},
    {builtin_id::sell_menu, "sell_menu", false, 0, 0},
    {builtin_id::player_unequip, "player_unequip", false, 1, 1},
    {builtin_id::log, "log", false, 1, unbounded_args},
}};

inline constexpr std::uint32_t general_builtin_count = general_builtins.size();

constexpr bool general_builtins_in_index_order() {
    for (std::uint32_t i = 0; i < general_builtin_count; ++i) {
        if (static_cast<std::uint32_t>(general_builtins[i].id) != i)
            return false;
    }
    return true;
}
static_assert(general_builtins_in_index_order());

}  // namespace tarvine::corvel
