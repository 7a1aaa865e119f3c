/*
 * Fills a symbol table in a fixed order, member names first and the monster context's built-ins
 * last, then hands it out const, so the numbering given while filling holds for every caller.
 */
#include "game/world/monsters/monster_symbols.hpp"

#include <initializer_list>

#include "game/world/monsters/monster_context.hpp"

namespace tarvine::corvel {
namespace {

void add_members(symbol_table& table, std::initializer_list<const char*> names) {
    for (const char* name : names)
        table.add_member(qstring(name));
}

symbol_table make_table() {
    symbol_table table(true);
    add_members(table,
                {"x", "y", "dx", "dir", "speed", "dy", "frame", "state", "hp", "aux0", "aux1",
                 "apply_gravity", "ceiling_walk_without_falling", "walk_without_falling",
                 "reverse_direction", "move_horiz", "move_vert", "at_ledge"});
    add_members(table, {"launch_missile", "melee_strike", "drop_item", "die", "launch_fire_attack",
                        "launch_light_beam", "launch_downward_light_beam",
                        "launch_upward_light_beam", "play_sound", "play_displaced_sound"});
    // After the general built-ins, so that each is numbered as the monster context runs it.
    add_builtins(table, monster_builtins);
    return table;
}

}  // namespace

const symbol_table& monster_symbol_table() {
    // A function-local static is built once, even when threads make the first call together, and
    // the reference stays valid until the program exits.
    static const symbol_table table = make_table();
    return table;
}

}  // namespace tarvine::corvel
