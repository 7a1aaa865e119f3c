#include "game/world/effects/fire_attack.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "game/world/entities/directions.hpp"
#include "game/world/entities/game.hpp"
#include "game/world/tests/attack_target.hpp"
#include "game/world/tests/cell_level.hpp"

namespace tarvine::corvel {
namespace {

// A hall five cells tall with a floor at pixel 192, a ceiling at 96 over its right end (column 10)
// and a ledge over columns 1 to 3 whose top is at pixel 128.
const std::vector<std::string> hall = {
    "############",  //
    "#..........#",  //
    "#.........##",  //
    "#..........#",  //
    "####.......#",  //
    "####.......#",  //
    "############",  //
};

constexpr std::int32_t floor_y = 191;  // the bottom row of air
constexpr std::int32_t ledge_y = 127;

std::vector<boost::intrusive_ptr<FireAttack>> fires() {
    std::vector<boost::intrusive_ptr<FireAttack>> found;
    for (const entity_ref& e : the_game().objects())
        if (auto* f = dynamic_cast<FireAttack*>(e.get()))
            found.push_back(f);
    return found;
}

class FireWall : public ::testing::Test {
protected:
    void SetUp() override {
        testing::enter_cell_level(hall);
        the_game().set_frame(1);
    }
    // The next tests find no level, as the program starts.
    void TearDown() override {
        the_game().end_game();
        the_game().set_current_level(nullptr);
    }

    boost::intrusive_ptr<FireAttack> light(std::int32_t x, std::int32_t y, std::int32_t dir) {
        const boost::intrusive_ptr<FireAttack> fire(new FireAttack(x, y, dir));
        the_game().add_object(fire);
        return fire;
    }
};

TEST_F(FireWall, FlamesShootUpSlowDownSinkAndGoOut) {
    const auto fire = light(200, floor_y, 2);
    EXPECT_EQ(fire->z(), 19);
    EXPECT_EQ(fire->width(), 32);
    EXPECT_EQ(fire->corner_cutoff(), 16);
    EXPECT_FALSE(fire->is_persistent());
    EXPECT_EQ(fire->flag_id(), -1);
    struct row {
        std::int32_t age, height, growth;
    };
    const row rows[] = {
        {1, 1, 1},     {2, 3, 2},     {4, 6, 3},     {6, 10, 4},    {8, 15, 5},
        {20, 66, 11},  {22, 76, 10},  {38, 120, 2},  {40, 121, 1},  {42, 121, 0},
        {44, 120, -1}, {62, 66, -10}, {64, 55, -11}, {66, 45, -10}, {82, 1, -2},
    };
    std::int32_t age = 0;
    for (const row& r : rows) {
        while (age < r.age) {
            fire->update();
            ++age;
            ASSERT_TRUE(fire->active()) << age;
        }
        SCOPED_TRACE(r.age);
        EXPECT_EQ(fire->age(), r.age);
        EXPECT_EQ(fire->flame_height(), r.height);
        EXPECT_EQ(fire->growth(), r.growth);
        // The box stands on the base and grows upward.
        EXPECT_EQ(fire->bottom(), floor_y + 1);
        EXPECT_EQ(fire->top(), floor_y + 1 - r.height);
        EXPECT_EQ(fire->left(), 184);
    }
    fire->update();
    EXPECT_TRUE(fire->active());
    fire->update();  // age 84: the flames sink to nothing
    EXPECT_FALSE(fire->active());
    EXPECT_EQ(fire->age(), 84);
}

TEST_F(FireWall, UnderALowCeilingTheGrowthTurnsAndTheFireDiesEarly) {
    struct row {
        const char* where;
        std::int32_t x, y;
        std::int32_t out_at;  // age
    };
    const row rows[] = {
        // Flush against the ceiling: the first step is blocked, and turning it ends the fire.
        {"no room", 340, 96, 2},
        // Room for three steps: it reaches 10, turns, sinks to 7, 5 and 4 and goes out.
        {"eleven pixels of room", 340, 107, 14},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.where);
        const auto fire = light(r.x, r.y, 2);
        std::int32_t age = 0;
        while (fire->active() && age < 100) {
            fire->update();
            ++age;
        }
        EXPECT_EQ(age, r.out_at);
        EXPECT_LE(fire->top(), r.y);
        EXPECT_GE(fire->top(), 96);
    }
}

TEST_F(FireWall, SpreadsOnceAlongTheFloorAtAgeTwelve) {
    struct row {
        const char* where;
        std::int32_t x, y, dir;
        bool spreads;
    };
    const row rows[] = {
        {"open floor to the right", 200, floor_y, 2, true},
        {"open floor to the left", 200, floor_y, 6, true},
        {"a wall in the way", 340, floor_y, 2, false},
        {"off the ledge's end, into the air", 112, ledge_y, 2, false},
        {"along the ledge", 48, ledge_y, 2, true},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.where);
        testing::enter_cell_level(hall);
        const auto fire = light(r.x, r.y, r.dir);
        for (int tick = 0; tick < 11; ++tick)
            fire->update();
        EXPECT_EQ(fires().size(), 1u);
        fire->update();
        const auto all = fires();
        ASSERT_EQ(all.size(), 2u);
        const auto& next = all.back();
        EXPECT_EQ(next->active(), r.spreads);
        EXPECT_EQ(next->flame_height(), 1);
        EXPECT_EQ(next->age(), 0);
        EXPECT_EQ(next->direction(), r.dir);
        if (r.spreads) {
            EXPECT_EQ(next->x(), fire->x() + 256 * direction_dx[r.dir]);
            EXPECT_EQ(next->y(), fire->y());
        }
        // Only once.
        for (int tick = 0; tick < 20; ++tick)
            fire->update();
        EXPECT_EQ(fires().size(), 2u);
    }
}

TEST_F(FireWall, SpawnAnswersWhetherTheNewFireStands) {
    EXPECT_TRUE(FireAttack::spawn(100, floor_y, 2));
    EXPECT_FALSE(FireAttack::spawn(340, floor_y, 2));  // the wall
    EXPECT_FALSE(FireAttack::spawn(112, ledge_y, 2));  // no floor
    EXPECT_FALSE(FireAttack::spawn(100, floor_y, 9));  // no such direction
    const auto all = fires();
    ASSERT_EQ(all.size(), 4u);
    EXPECT_TRUE(all[0]->active());
    EXPECT_EQ(all[0]->x(), 8 * 132);
    for (std::size_t i = 1; i < all.size(); ++i)
        EXPECT_FALSE(all[i]->active()) << i;
}

// Its damage follows the game's frame counter, not its own age, and takes no side.
TEST_F(FireWall, BurnsWhatItTouchesOnEveryEighthGameFrame) {
    const auto fire = light(200, floor_y, 2);
    // Of any side, and even immune to fire.
    auto* inside = new testing::attack_target(205, 180, 3);
    inside->immune_to = damage_type::fire;
    auto* beside = new testing::attack_target(260, 180);
    the_game().add_object(inside);
    the_game().add_object(beside);
    std::vector<std::int32_t> burnt_at;
    for (std::int32_t frame = 3; frame < 40; ++frame) {
        the_game().set_frame(frame);
        const std::size_t before = inside->hits.size();
        fire->update();
        if (inside->hits.size() != before)
            burnt_at.push_back(frame);
    }
    // Frames 3 to 39: the fire is 1 to 37 ticks old.
    EXPECT_EQ(burnt_at, (std::vector<std::int32_t>{8, 16, 24, 32}));
    for (const testing::hit& h : inside->hits)
        EXPECT_EQ(h, (testing::hit{10, damage_type::fire}));
    EXPECT_TRUE(beside->hits.empty());
}

}  // namespace
}  // namespace tarvine::corvel
