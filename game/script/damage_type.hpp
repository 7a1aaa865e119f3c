#pragma once

// The names of the damage types of attacks and of monsters' immunities, resistances and
// vulnerabilities, as the game's data files write them.

#include <cstdint>
#include <string_view>

namespace tarvine::corvel {

enum class damage_type : std::int32_t {
    cold = 0,
    electrical = 1,
    light = 2,
    physical = 3,
    drowning = 4,
    acid = 5,
    fire = 6,
    dark = 7,
    gas = 8,
};

// The number of the name, compared exactly; another name is logged ("Illegal damage type: '%s'")
// and gives -1.
std::int32_t parse_damage_type(std::string_view name);

}  // namespace tarvine::corvel
