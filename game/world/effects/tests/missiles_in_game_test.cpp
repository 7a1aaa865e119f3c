// Missiles in the running game: launched from muzzles in a level built in memory, flown by the
// game's ticks, erased once a wall stops them, and drawn turned and mirrored the way they fly.

#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "game/world/effects/missile.hpp"
#include "game/world/tests/cell_level_game.hpp"

namespace tarvine::corvel {
namespace {

// A hall with a pillar in the middle and a pool along the bottom.
const std::vector<std::string> missiles_in_game_hall = {
    "####################",  //
    "#..................#",  //
    "#.................E#",  //
    "#..................#",  //
    "#........##........#",  //
    "#........##........#",  //
    "#........##........#",  //
    "#........##........#",  //
    "#..................#",  //
    "#..................#",  //
    "#~~~~~~~~~~~~~~~~~~#",  //
    "#~~~~~~~~~~~~~~~~~~#",  //
    "#~~~~~~~~~~~~~~~~~~#",  //
    "#~~~~~~~~~~~~~~~~~~#",  //
    "####################",  //
};

class MissilesInGame : public testing::cell_level_game_test {
protected:
    MissilesInGame() : cell_level_game_test(missiles_in_game_hall) {}

    std::vector<const Missile*> missiles() const { return testing::objects_of<Missile>(state_); }

    const Missile* named(const std::string& name) const {
        for (const Missile* m : missiles())
            if (m->type().name == name)
                return m;
        return nullptr;
    }
};

TEST_F(MissilesInGame, FlyUntilAWallStopsThemAndAreErased) {
    // Against the pillar's left side (288) from 20 pixels off: the muzzle 30 pixels ahead is in
    // the pillar, so nothing launches.
    EXPECT_FALSE(Missile::launch("SPARK", 262, 200, 10, 0, 30, 0, 1));
    EXPECT_TRUE(missiles().empty());
    ASSERT_TRUE(Missile::launch("SPARK", 100, 200, 10, 0, 0, 0, 1));
    ASSERT_TRUE(Missile::launch("SNOWBALL", 400, 80, 4, -3, 8, 0, 1));
    ASSERT_EQ(missiles().size(), 2u);
    const Missile* snowball = named("SNOWBALL");
    for (int tick = 0; tick < 10; ++tick)
        runner_.update();
    // The spark covers 10 pixels a tick and meets the pillar in its 18th tick.
    ASSERT_NE(named("SPARK"), nullptr);
    EXPECT_EQ(named("SPARK")->x(), 200 * 8);
    // The snowball rose, slowed and turned to fall.
    EXPECT_EQ(snowball->dy(), -12 + 10);
    for (int tick = 0; tick < 10; ++tick)
        runner_.update();
    EXPECT_EQ(named("SPARK"), nullptr);
    ASSERT_EQ(named("SNOWBALL"), snowball);
    EXPECT_GT(snowball->dy(), 0);
    EXPECT_EQ(log_.texts_from(4), std::vector<std::string>{});
}

// Each kind of the demo table on its way: bolts and darts turned and mirrored to the way they
// fly, the cold blasts across and up, a snowball arcing, sparks scattered in the pool.
TEST_F(MissilesInGame, MissilesInFlightPicture) {
    struct shot {
        const char* name;
        std::int32_t x, y, dx, dy;
    };
    const shot shots[] = {
        {"SPARK", 120, 64, 3, 0},
        {"SPARK", 560, 64, -3, 0},
        {"FLAME_DART", 80, 280, 0, -2},
        {"FLAME_DART", 160, 120, 3, 0},
        {"FLAME_DART", 240, 120, -3, 0},
        {"DARK_BOLT", 400, 120, 0, 2},
        {"DARK_BOLT", 480, 200, -3, 0},
        {"DARK_BOLT", 560, 200, 3, 1},
        {"HORIZ_COLD_BLAST", 120, 200, 2, 0},
        {"HORIZ_COLD_BLAST", 520, 270, -2, 0},
        {"VERT_COLD_BLAST", 200, 280, 0, -2},
        {"LIGHTNING_BALL", 400, 280, 1, 0},
        {"SNOWBALL", 440, 60, 3, -4},
        {"LIGHT_SPARK", 600, 100, -1, -2},
        {"ACID_SPIT", 340, 60, 2, -3},
        {"MINOR_SPARK_0", 100, 380, 2, 0},
        {"MINOR_SPARK_1", 160, 380, 2, -2},
        {"MINOR_SPARK_2", 220, 380, 0, 2},
        {"MINOR_SPARK_3", 280, 380, 2, 2},
        {"MINOR_SPARK_1", 360, 380, -2, -2},
        {"MINOR_SPARK_3", 440, 380, -2, 2},
    };
    for (const shot& s : shots)
        ASSERT_TRUE(Missile::launch(s.name, s.x, s.y, s.dx, s.dy, 0, 0, 1)) << s.name;
    for (int tick = 0; tick < 6; ++tick)
        runner_.update();
    EXPECT_EQ(missiles().size(), std::size(shots));

    testing::expect_game_picture(run_, "missiles_in_flight", 128);
    EXPECT_EQ(log_.texts_from(4), std::vector<std::string>{});
}

}  // namespace
}  // namespace tarvine::corvel
