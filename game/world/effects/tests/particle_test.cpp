/*
 * Steps particles through a small level of cells and compares speed, position, age and fade flags
 * after each update, then checks what create_particle makes from the demo table. Starting points
 * are given in pixels while x() and y() answer in fine units, eight to the pixel, so a start at
 * 100 reads back as 800. Speeds are fine units per tick and are added to the position as they are.
 * The flight tests enter their level before the first update, and creating by name also needs the
 * demo data mounted.
 */
#include "game/world/effects/particle.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "game/gfx/tile_draw_flags.hpp"
#include "game/ui/tests/demo_data.hpp"
#include "game/world/tests/box_entity.hpp"
#include "game/world/tests/cell_level.hpp"

namespace tarvine::corvel {
namespace {

// Fills a type by hand, without the table reader. The numbers therefore go in unclamped, and the
// fade thresholds, which the reader works out, keep their defaults; tests of fading read their
// types from text instead.
particle_type kind(std::int32_t frames, std::int32_t gravity, std::int32_t friction,
                   std::int32_t bounce) {
    particle_type type;
    type.name = "test";
    type.frames = frames;
    type.gravity = gravity;
    type.friction = friction;
    type.bounce = bounce;
    return type;
}

// Open air over a floor at pixel 256 under a ceiling at pixel 32, and a wall from pixel 320 on.
const std::vector<std::string> particle_room = {
    "############",  //
    "..........##",  //
    "..........##",  //
    "..........##",  //
    "..........##",  //
    "..........##",  //
    "..........##",  //
    "..........##",  //
    "############",  //
};

// What a particle should report after one update: the speed left for the next tick, and the place
// reached in this one.
struct particle_tick {
    std::int32_t dx, dy;  // after the tick
    std::int32_t x, y;    // fine units
};

struct particle_flight {
    const char* what;
    particle_type type;
    std::int32_t x, y, dx, dy;  // start: pixels, and 1/8 pixel per tick
    std::vector<particle_tick> ticks;
};

TEST(ParticleUpdate, FliesFallsSlowsAndBouncesTickByTick) {
    testing::enter_cell_level(particle_room);
    // Within a tick friction comes first, then gravity, then the move. A blocked axis turns round
    // at bounce/8 of its speed and the other axis is scaled alike. The rows also fix that x goes
    // before y: off the floor x still covers its full 16 before dx is halved, while at the wall
    // with bounce 0 dy is already 0 when y's turn comes, so y stays at 800. Only an axis that
    // cannot move at all bounces: from 2000 with dy 80 the particle first settles at 2040, just
    // above the floor at 2048, and turns in the next tick.
    const particle_flight flights[] = {
        {"gravity pulls, friction takes a quarter every fourth tick",
         kind(100, 2, 4, 0),
         100,
         100,
         16,
         0,
         {{16, 2, 816, 802},
          {16, 4, 832, 806},
          {16, 6, 848, 812},
          {12, 6, 860, 818},  // 16 * 12/16 = 12, 6 * 12/16 = 4, then + 2
          {12, 8, 872, 826}}},
        {"friction 16 stops it at age 4; gravity pulls again from that tick",
         kind(100, 1, 16, 0),
         100,
         100,
         10,
         0,
         {{10, 1, 810, 801}, {10, 2, 820, 803}, {10, 3, 830, 806}, {0, 1, 830, 807}}},
        {"friction 0 never slows it",
         kind(100, 0, 0, 0),
         100,
         100,
         -5,
         -3,
         {{-5, -3, 795, 797}, {-5, -3, 790, 794}, {-5, -3, 785, 791}, {-5, -3, 780, 788}}},
        {"bounce 4 off the floor: dy 40 leaves at -20 with half the horizontal speed",
         kind(100, 4, 0, 4),
         100,
         255,
         16,
         36,
         {{8, -20, 816, 2040}, {8, -16, 824, 2024}}},
        {"bounce 8 reflects the blocked axis fully and keeps the other",
         kind(100, 0, 0, 8),
         319,
         100,
         16,
         8,
         {{-16, 8, 2552, 808}, {-16, 8, 2536, 816}}},
        {"bounce 0 stops it at the first wall",
         kind(100, 0, 0, 0),
         319,
         100,
         16,
         8,
         {{0, 0, 2552, 800}, {0, 0, 2552, 800}}},
        {"a move that goes part of the way does not bounce",
         kind(100, 0, 0, 8),
         100,
         250,
         0,
         80,
         {{0, 80, 800, 2040}, {0, -80, 800, 2040}}},
        {"bounce 8 under the ceiling sends it down again",
         kind(100, 0, 0, 8),
         100,
         32,
         0,
         -8,
         {{0, 8, 800, 256}, {0, 8, 800, 264}}},
    };
    for (const particle_flight& f : flights) {
        SCOPED_TRACE(f.what);
        particle p(f.type, f.x, f.y, f.dx, f.dy, nullptr);
        // One particle runs through all the rows of its flight, so each row starts from the state
        // the row before left, and one wrong step shows in the later rows too.
        for (std::size_t i = 0; i < f.ticks.size(); ++i) {
            SCOPED_TRACE(i + 1);
            p.update();
            // Every flight has 100 frames to live and far fewer ticks, so none may end here.
            EXPECT_TRUE(p.active());
            EXPECT_EQ(p.age(), static_cast<std::int32_t>(i + 1));
            EXPECT_EQ(p.dx(), f.ticks[i].dx);
            EXPECT_EQ(p.dy(), f.ticks[i].dy);
            EXPECT_EQ(p.x(), f.ticks[i].x);
            EXPECT_EQ(p.y(), f.ticks[i].y);
        }
    }
}

TEST(ParticleUpdate, FadesAtItsThresholdsAndEndsWithItsLife) {
    testing::enter_cell_level(particle_room);
    particle_types table;
    // Read from text so that the thresholds are worked out: 10 - 6 = 4, 10 - 4 = 6 and 10 - 2 = 8.
    // The entry "none" leaves frames out, which makes its life 0.
    read_particle_types(
        "particle p:\n    frames 10\n    fade_frames 6\n"
        "particle none:\n    fade_frames 3\n"
        "particle one:\n    frames 1\n",
        table);
    // Ages 0-3 opaque, 4-5 at 192/255, 6-7 at half, 8-9 at 64/255; gone when age reaches 10.
    const std::int32_t quarter = tile_reduced_opacity, half = tile_half_opacity,
                       three_quarters = tile_reduced_opacity | tile_half_opacity;
    // Indexed by age. The step at 192/255 has no flag of its own and is told by both opacity flags
    // together.
    const std::int32_t fades[] = {0,    0,    0,       0,      three_quarters, three_quarters,
                                  half, half, quarter, quarter};
    particle p(table.at("p"), 100, 100, 0, 0, nullptr);
    for (std::int32_t age = 0; age < 10; ++age) {
        SCOPED_TRACE(age);
        // The checks come before the update, so the first round sees the particle as it was made,
        // and the tenth update is the one that ends it.
        EXPECT_EQ(p.age(), age);
        EXPECT_EQ(p.fade_flags(), fades[age]);
        EXPECT_TRUE(p.active());
        p.update();
    }
    EXPECT_EQ(p.age(), 10);
    EXPECT_FALSE(p.active());

    // Without frames, or with one, a particle is gone at its first update, where it was.
    for (const char* name : {"none", "one"}) {
        SCOPED_TRACE(name);
        particle brief(table.at(name), 100, 100, 8, 8, nullptr);
        brief.update();
        EXPECT_FALSE(brief.active());
        // In open air a speed of 8 would have carried it to 808; that it still reads 800 shows
        // that the end of life is decided before the move.
        EXPECT_EQ(brief.x(), 800);
        EXPECT_EQ(brief.y(), 800);
    }
}

// Strong gravity over a long life, or a creator's wild speed, would otherwise carry a move's
// position past 32 bits.
TEST(ParticleUpdate, SpeedsStopFarBeyondAnyLevel) {
    testing::enter_cell_level({"...", "...", "..."});
    const particle_type heavy = kind(100, INT_MAX, 0, 0);
    particle p(heavy, 40, 40, INT_MIN, INT_MAX - 1, nullptr);
    // The limit of 1 << 24 already applies on creation, to either sign.
    EXPECT_EQ(p.dx(), -(1 << 24));
    EXPECT_EQ(p.dy(), 1 << 24);
    // Each update would add INT_MAX to a speed already at the limit, which does not fit 32 bits;
    // the sum has to be held at the limit without overflowing on the way.
    for (int i = 0; i < 3; ++i)
        p.update();
    EXPECT_EQ(p.dx(), -(1 << 24));
    EXPECT_EQ(p.dy(), 1 << 24);
    // 320 - 3 * 16777216 = -50331328: the particle flies on far outside the three columns of the
    // level, with nothing there to stop it.
    EXPECT_EQ(p.x(), 40 * 8 - 3 * (1 << 24));
}

TEST(ParticleKind, MeasuresItsPictureAndOneCollisionPixel) {
    testing::mount_demo_data();
    testing::enter_cell_level(particle_room);
    // Looks the type up by name, so the demo data has to be mounted by now.
    const boost::intrusive_ptr<particle> p = create_particle("spark", 100, 50, 3, -4, nullptr);
    EXPECT_EQ(p->x(), 800);
    EXPECT_EQ(p->y(), 400);
    EXPECT_EQ(p->dx(), 3);
    EXPECT_EQ(p->dy(), -4);
    EXPECT_EQ(p->age(), 0);
    EXPECT_EQ(p->flag_id(), -1);
    // The creator gives no z; it is taken from the type.
    EXPECT_EQ(p->z(), find_particle_type("spark").z);
    EXPECT_EQ(p->width(), 1);
    EXPECT_EQ(p->height(), 1);
    EXPECT_EQ(p->left(), 100);  // the hot spot of a one-pixel box is its pixel
    EXPECT_EQ(p->visual_width(), 8);
    EXPECT_EQ(p->visual_height(), 8);
    // Half of the 8 by 8 picture, which centres it on the particle's position.
    EXPECT_EQ(p->visual_x_offset(), 4);
    EXPECT_EQ(p->visual_y_offset(), 4);
    EXPECT_FALSE(p->is_persistent());

    const auto holder = testing::make_box(0, 0);
    // The last argument is handed back unchanged as the particle's reference.
    EXPECT_EQ(create_particle("blood", 0, 0, 0, 0, holder)->reference(), holder);
    try {
        // An unknown name throws the same error as find_particle_type, so no null pointer comes
        // back to be checked.
        create_particle("sparkle", 0, 0, 0, 0, nullptr);
        FAIL() << "an unknown type was made";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Illegal particle type: 'sparkle'");
    }
}

TEST(ParticleKind, ATypeWithoutPictureMeasuresAndDrawsNothing) {
    particle_types table;
    read_particle_types("particle bare:\n    frames 5\n", table);
    // The entry has no appearance line. Its sizes must then come out as 0, and drawing it must
    // simply do nothing, not fail on a picture that is not there.
    particle p(table.at("bare"), 10, 10, 0, 0, nullptr);
    EXPECT_EQ(p.visual_width(), 0);
    EXPECT_EQ(p.visual_y_offset(), 0);
    EXPECT_NO_THROW(p.draw_subpixel(draw_context{}, 0, 0));
}

}  // namespace
}  // namespace tarvine::corvel
