#pragma once

// A 32 × 32 world object for attacks to hit: it takes a side, can be made immune to one damage
// type, and records the hits it takes. Its saved form is the box's, under "attack_target".

#include <cstdint>
#include <optional>
#include <vector>

#include "game/world/tests/box_entity.hpp"
#include "game/world/tests/test_creature.hpp"

namespace tarvine::corvel::testing {

class attack_target final : public box_entity {
public:
    attack_target(std::int32_t x, std::int32_t y, std::int32_t side = 0)
        : box_entity(x, y), side(side) {}
    explicit attack_target(deserializer& in) : box_entity(in) {}

    bool can_be_damaged(damage_type type) const override { return type != immune_to; }
    void damage(std::int32_t amount, damage_type type) override { hits.push_back({amount, type}); }
    std::int32_t alignment() const override { return side; }

    std::int32_t side = 0;
    std::optional<damage_type> immune_to;
    std::vector<hit> hits;
};

inline void register_attack_target() {
    static class_registration record;
    static const bool registered = (register_class<attack_target>(record, "attack_target"), true);
    (void)registered;
}

}  // namespace tarvine::corvel::testing
