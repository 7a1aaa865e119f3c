/*
 * Drives frost particles tick by tick through their speed, fading, wall contact and cold damage,
 * then checks what a burst puts into the world. The motion, fade and wall tests update a particle
 * directly, without adding it to the game. The damage and burst tests go through the shared game
 * object list instead, so they empty it before each case. Positions passed in are whole pixels,
 * while x() and y() answer in eighths of a pixel and speeds are in 1/256 pixel per tick.
 */
#include "game/world/effects/frost_particle.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "game/world/entities/game.hpp"
#include "game/world/tests/attack_target.hpp"
#include "game/world/tests/cell_level.hpp"

namespace tarvine::corvel {
namespace {

// Open air from pixel 32 to 320 across and from 32 to 192 down.
const std::vector<std::string> frost_particle_room = {
    "###########",  //
    "#.........#",  //
    "#.........#",  //
    "#.........#",  //
    "#.........#",  //
    "#.........#",  //
    "###########",  //
};

class FrostParticle : public ::testing::Test {
protected:
    void SetUp() override { testing::enter_cell_level(frost_particle_room); }
    // The next tests find no level, as the program starts.
    void TearDown() override {
        the_game().end_game();
        the_game().set_current_level(nullptr);
    }
};

TEST_F(FrostParticle, SlowsByAThirtySecondAndMovesWholeEighths) {
    struct row {
        std::int32_t dx, dy;
        std::vector<std::int32_t> dx_after;  // each tick
        std::vector<std::int32_t> moved_x;   // 1/8 pixel, each tick
        std::vector<std::int32_t> moved_y;
    };
    // Each tick keeps 31/32 of the speed, rounded toward zero, and then moves by a 32nd of the
    // result: 1000 becomes 968, which moves 30 eighths. At -32 the particle still moves one
    // eighth, but at -31 the step rounds to nothing.
    const row rows[] = {
        {1000, 0, {968, 937, 907}, {30, 29, 28}, {0, 0, 0}},
        {-40, 0, {-38, -36, -34, -32, -31, -30}, {-1, -1, -1, -1, 0, 0}, {0, 0, 0, 0, 0, 0}},
        {0, 100, {0, 0, 0}, {0, 0, 0}, {3, 2, 2}},
        {31, -31, {30}, {0}, {0}},  // too slow from the start: only ages
    };
    for (const row& r : rows) {
        SCOPED_TRACE(::testing::Message() << r.dx << "," << r.dy);
        frost_particle p(150, 100, r.dx, r.dy, 40, false, 0);
        for (std::size_t tick = 0; tick < r.dx_after.size(); ++tick) {
            // Taken before the update, because the expected moves are per tick and not totals from
            // the start.
            const std::int32_t x = p.x(), y = p.y();
            p.update();
            ASSERT_TRUE(p.active()) << tick;
            EXPECT_EQ(p.dx(), r.dx_after[tick]) << tick;
            EXPECT_EQ(p.x() - x, r.moved_x[tick]) << tick;
            EXPECT_EQ(p.y() - y, r.moved_y[tick]) << tick;
            EXPECT_EQ(p.life(), 39 - static_cast<std::int32_t>(tick));
        }
    }
}

TEST_F(FrostParticle, FadesOverItsLastThirtyTwoTicksAndEnds) {
    // With no speed it cannot meet a wall, so only its life can end it.
    frost_particle p(150, 100, 0, 0, 40, false, 0);
    EXPECT_EQ(p.z(), 20);
    EXPECT_EQ(p.width(), 8);
    EXPECT_EQ(p.height(), 8);
    EXPECT_FALSE(p.is_persistent());
    struct row {
        std::int32_t life;
        std::uint32_t opacity;
    };
    // Opacity is eight times the remaining life, capped at 255: 31 gives 248, while 32 would give
    // 256 and is cut to 255. The rows must run from high life to low, as one particle ages through
    // them all.
    const row rows[] = {{40, 255}, {32, 255}, {31, 248}, {16, 128}, {1, 8}};
    for (const row& r : rows) {
        while (p.life() > r.life)
            p.update();
        EXPECT_TRUE(p.active()) << r.life;
        EXPECT_EQ(p.opacity(), r.opacity) << r.life;
    }
    // Takes the life from 1 to 0, the tick on which it ends.
    p.update();
    EXPECT_FALSE(p.active());
    EXPECT_EQ(p.opacity(), 0u);
}

TEST_F(FrostParticle, StopsForGoodAgainstAWall) {
    struct row {
        const char* where;
        std::int32_t x, dx;
        bool active;
    };
    // The box reaches 4 pixels to each side of x, so at 316 it touches the wall at pixel 320 and
    // at 36 the one at 32. From 310 there are 6 pixels of room; 2000 slows to 1937, a step of 60
    // eighths or 7.5 pixels, so it gets only part of the way but stays active this tick.
    const row rows[] = {
        {"flush against the right wall", 316, 2000, false},
        {"a part of the way there", 310, 2000, true},
        {"flush against the left wall", 36, -2000, false},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.where);
        frost_particle p(r.x, 100, r.dx, 0, 40, false, 0);
        p.update();
        EXPECT_EQ(p.active(), r.active);
    }
}

TEST_F(FrostParticle, ADamagingOneChillsTheFirstOfAnotherSide) {
    struct row {
        const char* what;
        bool damaging;
        std::int32_t alignment;
        std::vector<std::int32_t> sides;  // of the creatures it touches, in order
        std::int32_t chilled;             // which, or -1
    };
    const row rows[] = {
        {"harmless", false, 0, {2}, -1},
        {"of no side: the first", true, 0, {1, 2}, 0},
        {"its own side is spared", true, 1, {1, 2}, 1},
        {"of its own side only", true, 2, {2, 2}, -1},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        // Creatures left from the row before would stand at the same spot and could take the hit
        // first.
        the_game().clear_objects();
        // Immune to cold, and comes first.
        auto* immune = new testing::attack_target(150, 100);
        immune->immune_to = damage_type::cold;
        the_game().add_object(immune);
        std::vector<testing::attack_target*> creatures;
        for (const std::int32_t side : r.sides) {
            creatures.push_back(new testing::attack_target(150, 100, side));
            the_game().add_object(creatures.back());
        }
        const boost::intrusive_ptr<frost_particle> p(
            new frost_particle(150, 100, 0, 0, 40, r.damaging, r.alignment));
        the_game().add_object(p);
        p->update();
        // Chilling a creature uses the particle up; meeting only immune or spared ones leaves it
        // active.
        EXPECT_EQ(p->active(), r.chilled < 0);
        EXPECT_TRUE(immune->hits.empty());
        for (std::size_t i = 0; i < creatures.size(); ++i) {
            const bool chilled = static_cast<std::int32_t>(i) == r.chilled;
            const std::vector<testing::hit> expected =
                chilled ? std::vector<testing::hit>{{2, damage_type::cold}}
                        : std::vector<testing::hit>{};
            EXPECT_EQ(creatures[i]->hits, expected) << i;
        }
    }
}

TEST_F(FrostParticle, BurstsFlyAlongTheirDirectionWithARandomDrift) {
    struct row {
        std::int32_t direction, power;
        std::int32_t life;
        // Each speed within [low, high], 1/256 pixel per tick.
        std::int32_t dx_low, dx_high, dy_low, dy_high;
    };
    // Power is held to 1 to 8 and gives 8 ticks of life per point. Along a straight direction the
    // speed is exactly 256 per point, and the sideways drift spans 64 per point either way: power
    // 3 gives 768, a life of 24 and a drift from -192 to 191. On a diagonal both speeds are
    // random.
    const row rows[] = {
        {0, 1, 8, -64, 63, -256, -256},        // up
        {4, 3, 24, -192, 191, 768, 768},       // down
        {2, 8, 64, 2048, 2048, -512, 511},     // right, the most power
        {6, 20, 64, -2048, -2048, -512, 511},  // left, clamped to 8
        {2, -5, 8, 256, 256, -64, 63},         // clamped to 1
        {3, 2, 16, 128, 255, 128, 255},        // down-right
        {7, 2, 16, -255, -128, -255, -128},    // up-left
    };
    for (const row& r : rows) {
        SCOPED_TRACE(::testing::Message() << r.direction << " power " << r.power);
        // The drift is random, so many shots are tried against the limits.
        for (int shot = 0; shot < 40; ++shot) {
            the_game().clear_objects();
            spawn_frost_burst(120, 90, r.direction, r.power, true, 2);
            ASSERT_EQ(the_game().objects().size(), 1u);
            const auto* p = dynamic_cast<const frost_particle*>(the_game().objects()[0].get());
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(p->x(), 8 * 120);
            EXPECT_EQ(p->y(), 8 * 90);
            EXPECT_EQ(p->life(), r.life);
            EXPECT_TRUE(p->damaging());
            EXPECT_EQ(p->alignment(), 2);
            EXPECT_GE(p->dx(), r.dx_low);
            EXPECT_LE(p->dx(), r.dx_high);
            EXPECT_GE(p->dy(), r.dy_low);
            EXPECT_LE(p->dy(), r.dy_high);
        }
    }
    the_game().clear_objects();
    // Directions run from 0 to 7; 8 adds no particle at all.
    spawn_frost_burst(120, 90, 8, 1, true, 0);
    EXPECT_TRUE(the_game().objects().empty());
}

}  // namespace
}  // namespace tarvine::corvel
