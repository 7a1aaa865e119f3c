/*
 * Checks how a corpse moves, sliding, falling, slipping down a slope or floating up in water, and
 * that its box comes from its picture. The movement tests enter a level made for the case, build a
 * corpse and call its update() directly, comparing speed and place after each tick. Places are in
 * fine units, eight to a pixel, while box edges are in pixels. The demo data must be mounted
 * before a corpse is made, because the height of its picture's tile decides where its bottom lies.
 */
#include "game/world/effects/corpse.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "game/ui/tests/demo_data.hpp"
#include "game/world/tests/cell_level.hpp"
#include "tarvine/testing/log_capture.hpp"

namespace tarvine::corvel {
namespace {

// The demo body lies on a 32 × 16 tile.
boost::intrusive_ptr<Corpse> body(std::int32_t x, std::int32_t y, std::int32_t dx,
                                  std::int32_t dy) {
    // The corpse is not added to the game's objects: the returned pointer holds it, and the tests
    // step it themselves.
    return new Corpse(x, y, dx, dy, appearance("corpses", 0, 0), -1);
}

class CorpseUpdate : public ::testing::Test {
protected:
    void SetUp() override { testing::mount_demo_data(); }
    void TearDown() override { the_game().end_game(); }
};

TEST_F(CorpseUpdate, SlidesSlowerEachTickOnFlatGroundAndStops) {
    testing::enter_cell_level({"......", "......", "......", "######"});
    // Its bottom on the floor at pixel 96.
    const auto c = body(40, 88, 5, 0);
    ASSERT_EQ(c->bottom(), 96);
    std::vector<std::int32_t> slid;
    for (int tick = 0; tick < 7; ++tick) {
        const std::int32_t x = c->x();
        c->update();
        slid.push_back(c->x() - x);
        EXPECT_EQ(c->y(), 88 * 8);
        EXPECT_EQ(c->dy(), 0);
    }
    // A tick moves the corpse by twice its speed in fine units and then takes one off the speed: 5
    // gives 10, 4 gives 8, down to a stop.
    EXPECT_EQ(slid, (std::vector<std::int32_t>{10, 8, 6, 4, 2, 0, 0}));
    EXPECT_EQ(c->dx(), 0);
}

TEST_F(CorpseUpdate, FallsFasterUpToItsLimitAndSlipsDownASlope) {
    // A slope falling to the right in cell (2, 4), the floor below it.
    testing::enter_cell_level({
        "........",   //
        "........",   //
        "........",   //
        "........",   //
        "..\\.....",  //
        "########",   //
    });
    // Its bottom-left corner comes down on the slope's face.
    const auto c = body(88, 8, 0, 0);
    std::vector<std::int32_t> speeds;
    bool slid_diagonally = false;
    for (int tick = 0; tick < 60; ++tick) {
        const std::int32_t x = c->x(), y = c->y();
        c->update();
        speeds.push_back(c->dy());
        // Moving right and down in one tick happens on the slope alone: the corpse starts with no
        // sideways speed and falls straight until it lands there.
        slid_diagonally = slid_diagonally || (c->x() > x && c->y() > y);
    }
    EXPECT_EQ(std::vector<std::int32_t>(speeds.begin(), speeds.begin() + 4),
              (std::vector<std::int32_t>{4, 8, 12, 16}));
    EXPECT_TRUE(slid_diagonally);
    // It came to rest on the floor beyond the slope.
    EXPECT_EQ(c->bottom(), 160);
    EXPECT_EQ(c->left(), 96);
    EXPECT_EQ(c->dy(), 0);
}

TEST_F(CorpseUpdate, FallSpeedStopsGrowingFromForty) {
    testing::enter_cell_level(std::vector<std::string>(200, "...."));
    const auto c = body(64, 8, 0, 37);
    std::vector<std::int32_t> speeds;
    for (int tick = 0; tick < 3; ++tick) {
        c->update();
        speeds.push_back(c->dy());
    }
    // Four is added while the speed is below 40, without cutting the sum: 37 becomes 41 and stays
    // there, whereas a fall from rest goes in fours to exactly 40.
    EXPECT_EQ(speeds, (std::vector<std::int32_t>{41, 41, 41}));
}

TEST_F(CorpseUpdate, FloatsUpSlowlyInWater) {
    testing::enter_cell_level(std::vector<std::string>(12, "~~~~"));
    const auto c = body(64, 300, 0, 0);
    struct tick {
        std::int32_t frame;
        std::int32_t dy;
        std::int32_t rose;  // fine units
    };
    // The upward speed grows by one on odd frames, up to 8, and the corpse rises by twice the
    // speed at once. Some even frames are left out, and the corpse simply never sees them. The
    // whole rise is 110 fine units, under 14 pixels, so from 300 it stays well below the surface.
    const tick ticks[] = {
        {0, 0, 0},  // even frame: no change yet
        {1, -1, 2},  {2, -1, 2},   {3, -2, 4},   {4, -2, 4},   {5, -3, 6},   {7, -4, 8},
        {9, -5, 10}, {11, -6, 12}, {13, -7, 14}, {15, -8, 16}, {17, -8, 16}, {18, -8, 16},
    };
    for (const tick& t : ticks) {
        SCOPED_TRACE(t.frame);
        the_game().set_frame(t.frame);
        const std::int32_t y = c->y();
        c->update();
        EXPECT_EQ(c->dy(), t.dy);
        EXPECT_EQ(y - c->y(), t.rose);
    }
}

TEST_F(CorpseUpdate, BoxIsTheTileOfItsPicture) {
    struct box_case {
        const char* set;
        std::int32_t width, height;
    };
    const box_case cases[] = {
        {"corpses", 32, 16},
        {"misc16x16", 16, 16},
        {"no_such_set", 32, 32},  // the entity's own: a missing picture still falls
    };
    for (const box_case& c : cases) {
        SCOPED_TRACE(c.set);
        log_capture log;
        const Corpse corpse(100, 100, 0, 0, appearance(c.set, 0, 0), -1);
        EXPECT_EQ(corpse.width(), c.width);
        EXPECT_EQ(corpse.height(), c.height);
        // The hot spot is the middle of the tile, so the 16 high demo body has its bottom 8 pixels
        // below its y, as the other tests here count on.
        EXPECT_EQ(corpse.x_offset(), c.width / 2);
        EXPECT_EQ(corpse.y_offset(), c.height / 2);
        EXPECT_EQ(corpse.z(), 16);
    }
}

}  // namespace
}  // namespace tarvine::corvel
