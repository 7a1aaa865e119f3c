/*
 * Follows a beam from its start to its end: how it grows until a wall stops it, at which ticks it
 * burns or throws sparks, and how its length is cut into pieces for drawing. The tests in the room
 * put beams into the one shared game and step them by calling update() themselves; no game loop
 * runs. Where timing matters they set the game's frame to the beam's age before the step, so the
 * expected ages hold for that pairing. The fixture enters the level before a test and takes it out
 * afterwards, while the last test needs no level.
 */
#include "game/world/effects/beam.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "game/ui/tests/demo_data.hpp"
#include "game/world/effects/missile.hpp"
#include "game/world/entities/game.hpp"
#include "game/world/tests/attack_target.hpp"
#include "game/world/tests/cell_level.hpp"

namespace tarvine::corvel {
namespace {

// Open air from pixel 32 to 352 across and from 32 to 192 down.
const std::vector<std::string> room = {
    "############",  //
    "#..........#",  //
    "#..........#",  //
    "#..........#",  //
    "#..........#",  //
    "#..........#",  //
    "############",  //
};

class BeamInRoom : public ::testing::Test {
protected:
    void SetUp() override {
        testing::enter_cell_level(room);
        // The stretching test stays on this frame throughout; the tests of burning and sparks set
        // the frame anew for every tick.
        the_game().set_frame(1);
    }
    // The next tests find no level, as the program starts.
    void TearDown() override {
        the_game().end_game();
        the_game().set_current_level(nullptr);
    }
};

TEST_F(BeamInRoom, StretchesUpToThirtyTwoPixelsATickUntilItTouchesAWall) {
    struct row {
        const char* where;
        std::int32_t x, y, direction;
        std::vector<std::int32_t> lengths;  // after each tick
        // The box when it has stopped: left, top, right, bottom.
        std::int32_t l, t, r, b;
    };
    // A beam starts 16 long and gains 32 a tick, cut off at the wall. To the right from 40 the
    // wall at 352 leaves 312: 16 grows to 48, 80 and so on to 304, then gains only 8. To the left
    // 100 - 32 leaves 68, down 192 - 100 leaves 92. The last length is listed twice to show that
    // growth has ended. Across its direction the box reaches 8 pixels to either side, hence 92 to
    // 108 around 100.
    const row rows[] = {
        {"right",
         40,
         100,
         2,
         {48, 80, 112, 144, 176, 208, 240, 272, 304, 312, 312},
         40,
         92,
         352,
         108},
        {"left", 100, 100, 6, {48, 68, 68}, 32, 92, 100, 108},
        {"down", 100, 100, 4, {48, 80, 92, 92}, 92, 100, 108, 192},
        {"up", 100, 100, 0, {48, 68, 68}, 92, 32, 108, 100},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.where);
        const auto beam = spawn_light_beam(r.x, r.y, r.direction);
        EXPECT_EQ(beam->length(), 16);
        // Directions 0 and 4 are up and down, 2 and 6 right and left, so a multiple of four means
        // vertical.
        EXPECT_EQ(beam->vertical(), r.direction % 4 == 0);
        for (std::size_t tick = 0; tick < r.lengths.size(); ++tick) {
            beam->update();
            EXPECT_EQ(beam->length(), r.lengths[tick]) << tick;
        }
        EXPECT_EQ(beam->left(), r.l);
        EXPECT_EQ(beam->top(), r.t);
        EXPECT_EQ(beam->right(), r.r);
        EXPECT_EQ(beam->bottom(), r.b);
        EXPECT_EQ(beam->x(), 8 * r.x);  // the origin stays
    }
}

TEST_F(BeamInRoom, BurnsEveryEighthFrameAfterItsDelayUntilItRunsOut) {
    struct row {
        std::int32_t kind;
        std::vector<std::int32_t> burnt_at;  // ages, the frame being the age
        testing::hit each;
        std::int32_t gone_at;
    };
    // The victim 80 pixels away is reached within the first few ticks, well before age 16, so the
    // first burn shows the delay and not the growth. Ages 64 and 32 are multiples of eight too,
    // but the beam is gone at them and burns no more.
    const row rows[] = {
        {Beam::light, {24, 32, 40, 48, 56}, {10, damage_type::light}, 64},
        {Beam::fire, {16, 24}, {8, damage_type::fire}, 32},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.kind);
        the_game().clear_objects();
        const auto beam = Beam::spawn(40, 100, r.kind, 2);
        // Beams take no side and ask no immunity.
        auto* victim = new testing::attack_target(120, 100, 1);
        victim->immune_to = r.each.type;
        // The game's list keeps the victim alive, so the plain pointer may be read after the loop,
        // until the next row clears the objects.
        the_game().add_object(victim);
        std::vector<std::int32_t> burnt_at;
        std::int32_t age = 0;
        // The limit of 100 lets a beam that does not end fail the check of its age instead of
        // hanging the test.
        while (beam->active() && age < 100) {
            ++age;
            the_game().set_frame(age);
            const std::size_t before = victim->hits.size();
            beam->update();
            if (victim->hits.size() != before)
                burnt_at.push_back(age);
        }
        EXPECT_EQ(age, r.gone_at);
        EXPECT_EQ(burnt_at, r.burnt_at);
        for (const testing::hit& h : victim->hits)
            EXPECT_EQ(h, r.each);
    }
}

// The sparks come from the demo data's missile table.
TEST_F(BeamInRoom, ALightBeamRestingOnTheFloorThrowsSparksFromIt) {
    testing::mount_demo_data();
    struct row {
        const char* what;
        std::int32_t kind, direction;
        std::vector<std::int32_t> sparks_at;  // ages, the frame being the age
    };
    const row rows[] = {
        {"light, down", Beam::light, 4, {24, 32, 40, 48, 56}},
        {"light, across", Beam::light, 2, {}},
        {"fire, down", Beam::fire, 4, {}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        the_game().clear_objects();
        const auto beam = Beam::spawn(100, 100, r.kind, r.direction);
        std::vector<std::int32_t> sparks_at;
        // The beam itself is the one object at the start. Nothing takes objects out while the beam
        // is stepped by hand, so a change in the count means that sparks were added in that tick.
        std::size_t count = 1;
        std::int32_t age = 0;
        while (beam->active()) {
            ++age;
            the_game().set_frame(age);
            beam->update();
            if (the_game().objects().size() != count) {
                sparks_at.push_back(age);
                count = the_game().objects().size();
            }
        }
        EXPECT_EQ(sparks_at, r.sparks_at);
        // The sparks are never updated here, so they still have the place and speed they were
        // thrown with.
        for (const entity_ref& e : the_game().objects()) {
            const auto* spark = dynamic_cast<const Missile*>(e.get());
            if (!spark)
                continue;
            EXPECT_EQ(spark->type().name, "LIGHT_SPARK");
            // From the floor under the beam, up and to either side.
            EXPECT_EQ(spark->x(), 8 * 100);
            EXPECT_EQ(spark->y(), 8 * 192);
            EXPECT_EQ(spark->dy(), -24);
            EXPECT_GE(spark->dx(), -24);
            EXPECT_LE(spark->dx(), 24);
            EXPECT_EQ(spark->alignment(), 0);
        }
    }
}

TEST(BeamShape, HasTwoKindsAndDrawsFlushPieces) {
    EXPECT_THROW(Beam(0, 0, 2, 2), std::invalid_argument);
    const Beam beam(0, 0, Beam::fire, 6);
    EXPECT_EQ(beam.z(), 21);
    EXPECT_FALSE(beam.is_persistent());
    EXPECT_EQ(beam.flag_id(), -1);
    struct row {
        std::int32_t length;
        std::vector<std::int32_t> offsets;
    };
    // Pieces are 16 long and set 16 apart, but the last one ends flush with the beam and may
    // overlap the one before: 40 gives 0 and 16, then 40 - 16 = 24. A beam shorter than a piece
    // gets a negative last offset, 10 - 16 = -6, while length 0 gives the single offset 0.
    const row rows[] = {
        {16, {0}},
        {20, {0, 4}},
        {32, {0, 16}},
        {40, {0, 16, 24}},
        {48, {0, 16, 32}},
        {10, {0, -6}},
        {0, {0}},
        {312, {0,   16,  32,  48,  64,  80,  96,  112, 128, 144,
               160, 176, 192, 208, 224, 240, 256, 272, 288, 296}},
    };
    for (const row& r : rows)
        EXPECT_EQ(Beam::piece_offsets(r.length), r.offsets) << r.length;
}

}  // namespace
}  // namespace tarvine::corvel
