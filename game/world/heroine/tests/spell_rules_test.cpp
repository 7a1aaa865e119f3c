#include "game/world/heroine/spell_rules.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace tarvine::corvel {
namespace {

// The timer values a charge passes through until it reaches 16, one a tick.
std::vector<std::int32_t> charge_until_ready(bool ring_worn) {
    std::vector<std::int32_t> seen;
    for (std::int32_t timer = 0; timer < spell_charge_ticks && seen.size() < 64;)
        seen.push_back(timer = charge_tick(timer, ring_worn));
    return seen;
}

TEST(SpellRules, TheKindsRingChargesAQuarterFasterAndStillMeetsSixteen) {
    EXPECT_EQ(charge_until_ready(false),
              (std::vector<std::int32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}));
    EXPECT_EQ(charge_until_ready(true),
              (std::vector<std::int32_t>{1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, 16}));
    // Past 16 the ring goes on skipping, up to the full charge.
    EXPECT_EQ(charge_tick(18, true), 20);
    EXPECT_EQ(charge_tick(62, true), 64);
    EXPECT_EQ(charge_tick(63, false), 64);
}

TEST(SpellRules, OnlyAPlainSpellOwnedTwiceWithFourPointsGrowsIntoItsChargedForm) {
    struct row {
        std::int32_t kind, mp, owned;
        bool upgrades;
    };
    const row rows[] = {
        {0, 4, 2, true},     // ice
        {1, 10, 3, true},    // electrical
        {2, 4, 999, true},   // fire
        {2, 3, 2, false},    // a point short of the charged cast
        {0, 4, 1, false},    // owned once
        {1, 4, 0, false},    // cast with the power effect, not owned at all
        {3, 10, 2, false},   // already charged
        {4, 10, 2, false},   // the power effect's charged electricity
        {6, 10, 2, false},   // shadow has no charged form
        {-1, 10, 2, false},  // no kind
    };
    for (const row& r : rows)
        EXPECT_EQ(spell_upgrades(r.kind, r.mp, r.owned), r.upgrades)
            << "kind " << r.kind << ", mp " << r.mp << ", owned " << r.owned;
}

TEST(SpellRules, KindsCostAndAreChosenByTheirItems) {
    const std::vector<std::int32_t> costs{1, 1, 1, 4, 4, 4, 4};
    for (std::int32_t kind = 0; kind < 7; ++kind)
        EXPECT_EQ(spell_cost(kind), costs[static_cast<std::size_t>(kind)]) << kind;
    struct row {
        const char* item;
        std::int32_t kind;
        bool is_the_kinds_item;
    };
    const row rows[] = {{"ICE_MAGIC", 0, true},  {"ELECTRICAL_MAGIC", 1, true},
                        {"FIRE_MAGIC", 2, true}, {"SHADOW_MAGIC", 6, true},
                        {"", 6, false},          {nullptr, 6, false},
                        {"RING_ICE", 6, false}};
    for (const row& r : rows) {
        EXPECT_EQ(spell_kind_of_item(r.item), r.kind) << (r.item ? r.item : "null");
        if (r.is_the_kinds_item) {
            EXPECT_STREQ(spell_item(r.kind), r.item);
        }
    }
    // The charged kinds count their plain spell as theirs.
    EXPECT_STREQ(spell_item(5), "FIRE_MAGIC");
    EXPECT_STREQ(spell_item(6), "SHADOW_MAGIC");
    EXPECT_STREQ(spell_ring(1), "RING_LIGHTNING");
    EXPECT_EQ(spell_ring(6), nullptr);
}

}  // namespace
}  // namespace tarvine::corvel
