/*
 * Translates between the numbers of the spell machine and the names of items, rings and missiles,
 * by constant tables and without any state. The plain items stand in the order of kinds 0 to 2,
 * and both directions of the lookup rely on that order. A number outside its range gives null,
 * except that spark directions wrap around.
 */
#include "game/world/heroine/spell_rules.hpp"

#include <array>
#include <cstring>

namespace tarvine::corvel {

namespace {

constexpr std::array<const char*, 3> plain_items{"ICE_MAGIC", "ELECTRICAL_MAGIC", "FIRE_MAGIC"};
constexpr std::array<const char*, 3> rings{"RING_ICE", "RING_LIGHTNING", "RING_FIRE"};

}  // namespace

const char* spell_item(std::int32_t kind) noexcept {
    if (kind == static_cast<std::int32_t>(spell::shadow))
        return "SHADOW_MAGIC";
    if (kind < 0 || kind > static_cast<std::int32_t>(spell::fire_beam))
        return nullptr;
    // A charged kind gives its plain spell's item, 4 as well as 1 giving ELECTRICAL_MAGIC, so
    // charge_step counts the same item for both.
    return plain_items[static_cast<std::size_t>(kind % 3)];
}

const char* spell_ring(std::int32_t kind) noexcept {
    if (kind < 0 || kind > static_cast<std::int32_t>(spell::fire))
        return nullptr;
    return rings[static_cast<std::size_t>(kind)];
}

// Gives 0, 1, 2 or 6 and no charged kind; those are reached by charging or by player_power.
std::int32_t spell_kind_of_item(const char* item) noexcept {
    for (std::size_t k = 0; k < plain_items.size(); ++k)
        if (item && std::strcmp(item, plain_items[k]) == 0)
            return static_cast<std::int32_t>(k);
    return static_cast<std::int32_t>(spell::shadow);
}

const char* selection_cross(std::int32_t row, std::int32_t column) noexcept {
    static constexpr std::array<std::array<const char*, 3>, 3> cross{{
        {nullptr, "ELECTRICAL_MAGIC", nullptr},
        {"ICE_MAGIC", nullptr, "FIRE_MAGIC"},
        {nullptr, "SHADOW_MAGIC", nullptr},
    }};
    if (row < 0 || row > 2 || column < 0 || column > 2)
        return nullptr;
    return cross[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
}

// Directions that mirror each other left to right share a name, such as 1 and 7, and so do
// straight up and down. The mask wraps, so 8 counts as 0.
const char* minor_spark(std::int32_t direction) noexcept {
    static constexpr std::array<const char*, 8> sparks{
        "MINOR_SPARK_2", "MINOR_SPARK_1", "MINOR_SPARK_0", "MINOR_SPARK_3",
        "MINOR_SPARK_2", "MINOR_SPARK_3", "MINOR_SPARK_0", "MINOR_SPARK_1",
    };
    return sparks[static_cast<std::size_t>(direction & 7)];
}

}  // namespace tarvine::corvel
