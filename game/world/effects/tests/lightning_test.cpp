#include "game/world/effects/lightning.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "game/script/list_object.hpp"
#include "game/world/entities/game.hpp"
#include "game/world/tests/attack_target.hpp"
#include "game/world/tests/cell_level.hpp"

namespace tarvine::corvel {
namespace {

// Open air from pixel 32 to 352 across and from 32 to 192 down.
const std::vector<std::string> lightning_room = {
    "############",  //
    "#..........#",  //
    "#..........#",  //
    "#..........#",  //
    "#..........#",  //
    "#..........#",  //
    "############",  //
};

class LightningInRoom : public ::testing::Test {
protected:
    void SetUp() override { testing::enter_cell_level(lightning_room); }
    // The next tests find no level, as the program starts.
    void TearDown() override {
        the_game().end_game();
        the_game().set_current_level(nullptr);
    }
};

// Strength 3 reaches 48 pixels; the head stops at the wall, and the bolt then loses a point a
// tick, its body shrinking into the wall.
TEST_F(LightningInRoom, TravelsStretchesAndShrinksAgainstAWall) {
    struct row {
        const char* where;
        std::int32_t x, y, direction;
        // After each tick: the head (pixel along the bolt), the strength, the length.
        std::vector<std::int32_t> head, strength, length;
        std::int32_t gone_at;  // age
    };
    const row rows[] = {
        {"right",
         260,
         100,
         2,
         {276, 292, 308, 324, 340, 352, 352, 352},
         {3, 3, 3, 3, 3, 3, 2, 1},
         {16, 32, 48, 48, 48, 48, 32, 16},
         9},
        {"up",
         100,
         110,
         0,
         {94, 78, 62, 46, 32, 32, 32},
         {3, 3, 3, 3, 3, 2, 1},
         {16, 32, 48, 48, 48, 32, 16},
         8},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.where);
        const auto bolt = spawn_lightning(r.x, r.y, r.direction, 3, 0);
        EXPECT_EQ(bolt->length(), 0);
        EXPECT_EQ(bolt->origin(), r.direction == 0 ? r.y : r.x);
        std::int32_t age = 0;
        for (std::size_t tick = 0; tick < r.head.size(); ++tick) {
            bolt->update();
            ++age;
            ASSERT_TRUE(bolt->active()) << tick;
            const std::int32_t head = fine_to_pixel(r.direction == 0 ? bolt->y() : bolt->x());
            EXPECT_EQ(head, r.head[tick]) << tick;
            EXPECT_EQ(bolt->strength(), r.strength[tick]) << tick;
            EXPECT_EQ(bolt->length(), r.length[tick]) << tick;
            EXPECT_EQ(bolt->blocked(), r.strength[tick] < 3) << tick;
        }
        while (bolt->active() && age < 100) {
            bolt->update();
            ++age;
        }
        EXPECT_EQ(age, r.gone_at);
    }
}

TEST_F(LightningInRoom, TheBoxStretchesFromTheHeadBackToTheOrigin) {
    struct row {
        std::int32_t direction;
        std::int32_t l, t, r, b;  // after two ticks from (150, 100)
    };
    const row rows[] = {
        {2, 150, 96, 182, 104}, {6, 118, 96, 150, 104},  {4, 146, 100, 154, 132},
        {0, 146, 68, 154, 100}, {3, 178, 128, 186, 136},  // a diagonal bolt is one 8 × 8 box at its
                                                          // head
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.direction);
        const auto bolt = spawn_lightning(150, 100, r.direction, 4, 0);
        bolt->update();
        bolt->update();
        EXPECT_EQ(bolt->left(), r.l);
        EXPECT_EQ(bolt->top(), r.t);
        EXPECT_EQ(bolt->right(), r.r);
        EXPECT_EQ(bolt->bottom(), r.b);
    }
}

TEST_F(LightningInRoom, ShocksEachCreatureOnceAndSparesItsOwnSide) {
    struct row {
        const char* what;
        std::int32_t alignment;
        std::vector<std::int32_t> sides;
        std::vector<bool> shocked;
    };
    const row rows[] = {
        {"of no side: everybody", 0, {0, 1, 2}, {true, true, true}},
        {"of side 1", 1, {0, 1, 2}, {true, false, true}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        the_game().clear_objects();
        std::vector<testing::attack_target*> creatures;
        for (std::size_t i = 0; i < r.sides.size(); ++i) {
            creatures.push_back(
                new testing::attack_target(100 + 60 * static_cast<int>(i), 100, r.sides[i]));
            the_game().add_object(creatures.back());
        }
        auto* immune = new testing::attack_target(130, 100);
        immune->immune_to = damage_type::electrical;
        the_game().add_object(immune);
        const auto bolt = spawn_lightning(60, 100, 2, 5, r.alignment);
        while (bolt->active())
            bolt->update();
        for (std::size_t i = 0; i < creatures.size(); ++i) {
            // Shocked at full strength, on its way to the wall.
            const std::vector<testing::hit> expected =
                r.shocked[i] ? std::vector<testing::hit>{{7, damage_type::electrical}}
                             : std::vector<testing::hit>{};
            EXPECT_EQ(creatures[i]->hits, expected) << i;
        }
    }
}

// A bolt keeps every creature it struck until it goes, wherever a script keeps the bolt: one
// held at the far end of a long chain of lists keeps them as one at the top does, or read back
// from a saved game it could strike them once more.
TEST_F(LightningInRoom, KeepsWhatItStrikesWhereverAScriptHoldsIt) {
    const struct {
        const char* what;
        std::int32_t lists_above;
    } rows[] = {{"at the top", 0}, {"at the far end of a chain of 10,000 lists", 10'000}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        the_game().clear_objects();
        auto* creature = new testing::attack_target(100, 100);
        the_game().add_object(creature);
        const auto bolt = spawn_lightning(60, 100, 2, 5, 0);
        value chain(bolt.get());
        for (std::int32_t i = 0; i < r.lists_above; ++i) {
            auto* holder = new list_object;
            const value held(holder);
            holder->append({&chain, 1});
            chain = held;
        }
        while (bolt->active())
            bolt->update();
        EXPECT_EQ(creature->hits.size(), 1u) << "the bolt did not strike";
        EXPECT_EQ(bolt->hit().size(), 1u) << "the bolt let go of what it struck";
    }
}

TEST(LightningShape, TakesAStrengthInRange) {
    EXPECT_THROW(lightning(0, 0, 2, -1, 0), std::invalid_argument);
    EXPECT_THROW(lightning(0, 0, 2, lightning::max_strength + 1, 0), std::invalid_argument);
    const lightning bolt(0, 0, 2, 0, 3);
    EXPECT_EQ(bolt.z(), 16);
    EXPECT_EQ(bolt.alignment(), 3);
    EXPECT_FALSE(bolt.is_persistent());
    EXPECT_EQ(bolt.flag_id(), -1);
}

}  // namespace
}  // namespace tarvine::corvel
