/*
 * Maps a damage type's name to its number by scanning a small constant table.
 */
#include "game/script/damage_type.hpp"

#include <string>

#include "tarvine/core/log.hpp"

namespace tarvine::corvel {

namespace {

struct named_type {
    std::string_view name;
    damage_type type;
};

// A new enumerator needs a row here, or its name is logged as illegal.
constexpr named_type names[] = {
    {"cold", damage_type::cold},         {"electrical", damage_type::electrical},
    {"light", damage_type::light},       {"physical", damage_type::physical},
    {"drowning", damage_type::drowning}, {"acid", damage_type::acid},
    {"fire", damage_type::fire},         {"dark", damage_type::dark},
    {"gas", damage_type::gas},
};

}  // namespace

std::int32_t parse_damage_type(std::string_view name) {
    for (const named_type& n : names) {
        if (n.name == name)
            return static_cast<std::int32_t>(n.type);
    }
    log_message(4, "Illegal damage type: '%s'", std::string(name));
    // Outside the enum, whose values start at 0: "acid" gives 5, "Acid" ends here.
    return -1;
}

}  // namespace tarvine::corvel
