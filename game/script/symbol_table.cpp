#include "game/script/symbol_table.hpp"

#include "game/script/parse_error.hpp"
#include "tarvine/core/log.hpp"

namespace tarvine::corvel {

namespace {

constexpr std::int32_t unbounded = 1000;

struct general_builtin {
    const char* name;
    bool is_variable;
    std::int32_t min_args;
    std::int32_t max_args;
};

// In index order: compiled scripts refer to them by position, so entries are only ever added at
// the end.
constexpr general_builtin general_builtins[] = {
    {"arg", true, 0, 0},
    {"rand", false, 1, 1},
    {"abs", false, 1, 1},
    {"player_has", false, 1, 1},
    {"set_flag", false, 1, 1},
    {"create_monster", false, 3, 4},
    {"story_box", false, 2, 4},
    {"player_receive", false, 1, 2},
    {"player_equip", false, 1, 1},
    {"enter_level", false, 2, 2},
    {"min", false, 2, unbounded},
    {"max", false, 2, unbounded},
    {"clear_level_flags", false, 0, 1},
    {"div_round", false, 2, 2},
    {"save_game_state", false, 0, 0},
    {"story_box_menu", false, 3, unbounded},
    {"play_cutscene", false, 1, 1},
    {"end_game", false, 0, 0},
    {"mmp", true, 0, 0},
    {"mhp", true, 0, 0},
    {"create_corpse", false, 7, 7},
    {"create_monster_with_id", false, 4, 5},
    {"create_item", false, 4, 7},
    {"player", false, 0, 0},
    {"player_has_equipped", false, 1, 1},
    {"open_door", false, 1, 1},
    {"create_transfer_point", false, 5, 11},
    {"create_boat", false, 2, 2},
    {"create_dragon", false, 2, 2},
    {"pow", false, 2, 2},
    {"game_frame", false, 0, 0},
    {"is_current_level_overland", false, 0, 0},
    {"get_objects_in", false, 4, 4},
    {"get_objects", false, 0, 0},
    {"create_flying_transfer_point", false, 5, 11},
    {"set_overlay_text", false, 1, 2},
    {"set_room", false, 2, 2},
    {"buy_menu", false, 1, unbounded},
    {"sell_menu", false, 0, 0},
    {"player_unequip", false, 1, 1},
    {"log", false, 1, unbounded},
};

}  // namespace

symbol_table::symbol_table(bool object_context) : object_context_(object_context) {
    for (const general_builtin& b : general_builtins)
        add_function(b.name, b.is_variable, b.min_args, b.max_args);
}

std::int32_t symbol_table::add_function(const std::string& name, bool is_variable,
                                        std::int32_t min_args, std::int32_t max_args) {
    const auto index = static_cast<std::int32_t>(symbols_.size());
    const auto [it, added] =
        symbols_.try_emplace(name, entry{index, is_variable, min_args, max_args});
    if (!added)
        log_message(4, "Symbol '%s' multiply added to symbol table.", name);
    return it->second.index;
}

void symbol_table::add_member(const qstring& name) {
    members_.insert(name);
}

bool symbol_table::is_member(const qstring& name) const {
    return members_.count(name) != 0;
}

std::int32_t symbol_table::lookup(std::string_view name, bool assigning,
                                  std::int32_t argument_count, bool missing_allowed) const {
    const auto it = symbols_.find(name);
    if (it == symbols_.end()) {
        if (missing_allowed)
            return -1;
        throw parse_error("Illegal symbol:  '" + std::string(name) + "'");
    }
    const entry& e = it->second;
    if (assigning && !e.is_variable)
        throw parse_error("'" + std::string(name) + "' cannot be assigned to");
    if (argument_count != -1 && (argument_count < e.min_args || argument_count > e.max_args))
        log_message(4, "Invalid number of arguments for '" + std::string(name) + "'");
    return e.index;
}

}  // namespace tarvine::corvel
