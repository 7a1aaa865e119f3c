#pragma once

// The rules of the heroine's spells that depend on nothing but numbers: the states and kinds of
// her spell machine, what each kind costs and is chosen by, how charging counts, when a spell
// owned twice grows into its charged form, and the item and missile names the spells use.

#include <cstdint>
#include <limits>

namespace tarvine::corvel {

enum class spell_phase : std::int32_t {
    idle = 0,
    charging = 1,
    charged = 2,  // waiting for fire to be let go
    casting = 3,
    recovery = 4,
};

// Kinds 3 to 5 are the charged forms of 0 to 2 (kind + 3).
enum class spell : std::int32_t {
    ice = 0,
    electrical = 1,
    fire = 2,
    charged_ice = 3,
    charged_electrical = 4,
    fire_beam = 5,
    shadow = 6,
};

inline constexpr std::int32_t spell_charge_ticks = 16;
// A charge goes on to its charged form until the timer passes this.
inline constexpr std::int32_t spell_full_charge_ticks = 63;
// The effect comes at this casting tick; the beam burns until the timer passes the last.
inline constexpr std::int32_t spell_effect_tick = 8;
inline constexpr std::int32_t spell_last_cast_tick = 31;
inline constexpr std::int32_t spell_last_recovery_tick = 31;
inline constexpr std::int32_t spell_upgrade_cost = 4;
// The fire beam is measured in steps of at most 32 pixels until it is longer than this.
inline constexpr std::int32_t spell_beam_reach = 5119;
inline constexpr std::int32_t spell_beam_longest = spell_beam_reach + 32;

// Magic points a cast of the kind takes, and so needs.
constexpr std::int32_t spell_cost(std::int32_t kind) noexcept {
    return kind >= static_cast<std::int32_t>(spell::charged_ice) ? spell_upgrade_cost : 1;
}

// The charging timer after one tick: a quarter faster while the kind's ring is worn, skipping
// the values 3, 7, 11 … so that 16 is still met exactly.
constexpr std::int32_t charge_tick(std::int32_t timer, bool ring_worn) noexcept {
    // A saved timer may stand at the 32-bit limit: it stays there.
    if (timer >= std::numeric_limits<std::int32_t>::max() - 1)
        return std::numeric_limits<std::int32_t>::max();
    ++timer;
    if (ring_worn && timer % 4 == 3)
        ++timer;
    return timer;
}

// Whether a plain spell grows into its charged form at the 16th tick: the heroine owns its item
// twice or more and has the points for the charged cast.
constexpr bool spell_upgrades(std::int32_t kind, std::int32_t mp, std::int32_t owned) noexcept {
    return kind >= 0 && kind <= static_cast<std::int32_t>(spell::fire) &&
           mp >= spell_upgrade_cost && owned >= 2;
}

// The item of kinds 0, 1, 2 and 6, and of the charged kinds their plain spell's; the ring that
// speeds up charging kinds 0 to 2 (null for the others).
const char* spell_item(std::int32_t kind) noexcept;
const char* spell_ring(std::int32_t kind) noexcept;
// The kind an equipped spell item casts: shadow for any other name, none included.
std::int32_t spell_kind_of_item(const char* item) noexcept;

// The spell-selection cross by (vertical + 1, horizontal + 1), each 0 to 2: null where a cell
// holds no spell.
const char* selection_cross(std::int32_t row, std::int32_t column) noexcept;

// The short spark an electrical spell scatters under water in direction 0 to 7.
const char* minor_spark(std::int32_t direction) noexcept;

}  // namespace tarvine::corvel
