#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "game/script/value.hpp"
#include "game/world/monsters/monster.hpp"
#include "game/world/tests/monster_fixture.hpp"

namespace tarvine::corvel {
namespace {

class MonsterReach : public testing::monster_fixture {};

// The box queries look for a monster only as far from its position as it promises: in every
// state its box must lie within that reach, or a query would miss it.
TEST_F(MonsterReach, EveryStatesBoxLiesWithinThePromise) {
    for (const std::string name : {"posing", "crawler", "warden"}) {
        const monster_ref m = create_monster(100, 100, name, value(0));
        const std::int32_t reach = m->box_reach();
        ASSERT_GE(reach, 0) << name;
        for (std::int32_t s = 0; s < MonsterDescription::state_count; ++s) {
            m->set_state(s);
            const std::string where = name + " in state " + std::to_string(m->state());
            EXPECT_LE(m->x() - reach, m->left_fine()) << where;
            EXPECT_LE(m->right_fine(), m->x() + reach) << where;
            EXPECT_LE(m->y() - reach, m->top_fine()) << where;
            EXPECT_LE(m->bottom_fine(), m->y() + reach) << where;
        }
    }
    // The widest of "posing": state 1 reaches 64 pixels right of its position.
    EXPECT_EQ(create_monster(0, 0, "posing", value(0))->box_reach(), 8 * 64);
}

// A state too wide to be found by position makes the whole monster one that every query looks
// at.
TEST_F(MonsterReach, AStateTooWidePromisesNothing) {
    EXPECT_EQ(create_monster(0, 0, "sprawling", value(0))->box_reach(), -1);
}

}  // namespace
}  // namespace tarvine::corvel
