// Fire walls, beams and lightning in the running game: made over a level built in memory, moved
// by the game's ticks, and drawn with the demo data's pictures.

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "game/world/effects/beam.hpp"
#include "game/world/effects/fire_attack.hpp"
#include "game/world/effects/lightning.hpp"
#include "game/world/tests/attack_target.hpp"
#include "game/world/tests/cell_level_game.hpp"

namespace tarvine::corvel {
namespace {

// A hall with its floor at pixel 288 and a block on it in column 11 (pixels 352 to 384).
const std::vector<std::string> attacks_hall = {
    "####################",  //
    "#..................#",  //
    "#.................E#",  //
    "#..................#",  //
    "#..................#",  //
    "#..................#",  //
    "#..................#",  //
    "#..................#",  //
    "#..........#.......#",  //
    "####################",  //
};

constexpr std::int32_t attacks_floor_y = 287;  // the bottom row of air

class AttacksInGame : public testing::cell_level_game_test {
protected:
    AttacksInGame() : cell_level_game_test(attacks_hall) {}

    std::vector<const FireAttack*> fires() const { return testing::objects_of<FireAttack>(state_); }
};

// The wall creeps along the floor a cell at a time up to the block, burning what stands in its
// way, and goes out behind itself.
TEST_F(AttacksInGame, AFireWallSpreadsAlongTheFloorAndBurnsWhatItMeets) {
    ASSERT_TRUE(FireAttack::spawn(48, attacks_floor_y, 2));
    auto* target = new testing::attack_target(240, 272, 2);
    state_.add_object(target);
    std::set<std::int32_t> burnt_at;  // pixel columns of the fires seen
    int ticks = 0;
    while (!fires().empty() && ticks < 400) {
        runner_.update();
        ++ticks;
        for (const FireAttack* f : fires()) {
            burnt_at.insert(fine_to_pixel(f->x()));
            EXPECT_EQ(f->bottom(), attacks_floor_y + 1);
        }
    }
    EXPECT_LT(ticks, 400);
    // One fire a cell from 80 on, the last stopped by the block.
    EXPECT_EQ(burnt_at, (std::set<std::int32_t>{80, 112, 144, 176, 208, 240, 272, 304, 336}));
    EXPECT_GE(target->hits.size(), 10u);
    for (const testing::hit& h : target->hits)
        EXPECT_EQ(h, (testing::hit{10, damage_type::fire}));
    EXPECT_EQ(log_.texts_from(4), std::vector<std::string>{});
}

// A fire wall spreading right from the block, its first flames at their tallest; a light beam from
// the ceiling down to the floor and one along the floor from the left wall to the block; and a
// bolt of lightning flying right.
TEST_F(AttacksInGame, FireWallBeamsAndLightningPicture) {
    ASSERT_TRUE(FireAttack::spawn(384, attacks_floor_y, 2));
    for (int tick = 0; tick < 26; ++tick)
        runner_.update();
    spawn_light_beam(160, 32, 4);
    spawn_light_beam(32, 272, 2);
    spawn_lightning(60, 120, 2, 6, 0);
    for (int tick = 0; tick < 12; ++tick)
        runner_.update();

    testing::expect_game_picture(run_, "attacks", 128);
    EXPECT_EQ(log_.texts_from(4), std::vector<std::string>{});
}

// Bolts flying right, left, down and up, drawn along and across the axes, each with its head in
// front; and one stopped by the right wall, a point weaker.
TEST_F(AttacksInGame, LightningInEachDirectionPicture) {
    spawn_lightning(60, 80, 2, 6, 0);
    spawn_lightning(580, 140, 6, 6, 0);
    spawn_lightning(450, 40, 4, 4, 0);
    spawn_lightning(300, 270, 0, 4, 0);
    const auto stopped = spawn_lightning(540, 230, 2, 6, 0);
    for (int tick = 0; tick < 6; ++tick)
        runner_.update();
    EXPECT_TRUE(stopped->blocked());
    EXPECT_EQ(stopped->strength(), 5);

    testing::expect_game_picture(run_, "lightning", 256);
    EXPECT_EQ(log_.texts_from(4), std::vector<std::string>{});
}

}  // namespace
}  // namespace tarvine::corvel
