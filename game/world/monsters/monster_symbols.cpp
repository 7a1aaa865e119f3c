#include "game/world/monsters/monster_symbols.hpp"

#include <initializer_list>
#include <utility>

namespace tarvine::corvel {
namespace {

void add_members(symbol_table& table, std::initializer_list<const char*> names) {
    for (const char* name : names)
        table.add_member(qstring(name));
}

// Names and argument counts, in index order.
void add_functions(symbol_table& table,
                   std::initializer_list<std::pair<const char*, std::int32_t>> functions) {
    for (const auto& [name, args] : functions)
        table.add_function(name, false, args, args);
}

symbol_table make_table() {
    symbol_table table(true);
    add_members(table,
                {"x", "y", "dx", "dir", "speed", "dy", "frame", "state", "hp", "aux0", "aux1",
                 "apply_gravity", "ceiling_walk_without_falling", "walk_without_falling",
                 "reverse_direction", "move_horiz", "move_vert", "at_ledge"});
    add_functions(table, {{"player_is_below", 0},
                          {"face_player", 0},
                          {"horiz_player_dist", 0},
                          {"vert_player_dist", 0},
                          {"facing_player", 0},
                          {"player_facing_self", 0}});
    add_members(table, {"launch_missile"});
    add_functions(table, {{"draw_bar", 5}, {"draw_thread", 1}});
    add_members(table,
                {"melee_strike", "drop_item", "die", "launch_fire_attack", "launch_light_beam",
                 "launch_downward_light_beam", "launch_upward_light_beam"});
    add_functions(table, {{"there_is_no_inferno", 0},
                          {"player_ducking", 0},
                          {"intersects_player", 0},
                          {"event", 0}});
    add_members(table, {"play_sound", "play_displaced_sound"});
    return table;
}

}  // namespace

const symbol_table& monster_symbol_table() {
    static const symbol_table table = make_table();
    return table;
}

}  // namespace tarvine::corvel
