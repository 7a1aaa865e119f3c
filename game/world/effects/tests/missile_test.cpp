/*
 * Flies missiles through a small room and checks their motion, drawing, hits, launching and saved
 * form. Most tests build a Missile from the fixture's own table, call update() by hand and compare
 * the result; launch and the saved form go through the game's shared table instead. Three units
 * meet here: pixels go in, speeds are kept in quarter pixels per tick and positions in fine units,
 * 8 to a pixel, so a speed of 8 moves a missile by 16. The level has to be entered before a
 * missile moves, and the frame number set before a floater does.
 */
#include "game/world/effects/missile.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "game/gfx/tests/canvas_picture.hpp"
#include "game/script/serialization/deserializer.hpp"
#include "game/script/serialization/object_stream.hpp"
#include "game/script/serialization/serializer.hpp"
#include "game/ui/tests/demo_data.hpp"
#include "game/world/entities/game.hpp"
#include "game/world/play/world_kinds.hpp"
#include "game/world/tests/cell_level.hpp"
#include "game/world/tests/test_creature.hpp"

namespace tarvine::corvel {
namespace {

// Open air over a floor at pixel 256 under a ceiling at pixel 32, a wall from pixel 320 on, and
// a pool in the lower left corner, 160 pixels wide and 128 deep.
const std::vector<std::string> missile_room = {
    "############",  //
    "..........##",  //
    "..........##",  //
    "..........##",  //
    "~~~~~.....##",  //
    "~~~~~.....##",  //
    "~~~~~.....##",  //
    "~~~~~.....##",  //
    "############",  //
};

// Kinds with 4 × 4 boxes unless said otherwise; the sprites are the demo data's.
const char* const kinds =
    "missile PLAIN:\n    appearance missile8x8 0\n    width 4\n    height 4\n    damage 3 fire\n"
    "missile FALLING:\n    appearance missile8x8 0\n    width 4\n    height 4\n    gravity\n"
    "missile FLOATING:\n    appearance missile8x8 0\n    width 4\n    height 4\n    gravity\n"
    "    float\n"
    "missile DIVER:\n    appearance missile8x8 0\n    width 4\n    height 4\n    underwater\n"
    "missile MIRRORED:\n    appearance missile8x8 0\n    mirror horiz vert\n"
    "missile TURNING:\n    appearance missile8x8 0\n    width 8\n    height 4\n    rotate\n"
    "missile TURNING_MIRRORED:\n    appearance missile8x8 0\n    width 8\n    height 4\n"
    "    rotate\n    mirror\n"
    "missile HARMLESS:\n    appearance missile8x8 0\n    width 4\n    height 4\n";

class MissileWorld : public ::testing::Test {
protected:
    void SetUp() override {
        testing::mount_demo_data();
        // Has to follow the mounting of the demo data, since a kind whose sprite is not found is
        // dropped from the table.
        read_missile_types(kinds, table_);
        // A bad block in the text above is logged and skipped, not thrown; the count stops the
        // test here instead of at a puzzling lookup later.
        ASSERT_EQ(table_.size(), 8);
        testing::enter_cell_level(missile_room);
    }
    void TearDown() override { the_game().end_game(); }

    // Builds a missile without adding it to the game, so it moves only when a test calls update().
    // The position is in pixels and the speed in pixels per tick. An unknown kind throws from
    // index_of.
    boost::intrusive_ptr<Missile> make(const char* kind, std::int32_t x, std::int32_t y,
                                       std::int32_t dx, std::int32_t dy,
                                       std::int32_t alignment = 0) const {
        return new Missile(table_, table_.index_of(kind), x, y, dx, dy, alignment);
    }

    // Missiles refer to entries of this table, so it has to outlive them. As a member it does:
    // those a test holds in local variables are gone before the fixture is.
    missile_data table_;
};

// The state expected after one update(). With dx at 8 quarter pixels, which is 2 pixels, x grows
// by 16 fine units: 800 becomes 816.
struct tick {
    std::int32_t dx, dy;  // after the tick, quarter pixels
    std::int32_t x, y;    // fine units
    bool active = true;
};

struct flight {
    const char* what;
    const char* kind;
    std::int32_t x, y, dx, dy;  // start: pixels, and pixels per tick
    std::vector<tick> ticks;    // the game frame is the tick's number, from 1
};

TEST_F(MissileWorld, FliesFallsFloatsAndStopsTickByTick) {
    // The numbers can be followed by hand. FALLING starts at 9 pixels a tick, 36 quarters; gravity
    // adds 1 before the move, so 37 quarters take y from 480 to 480 + 74 = 554. PLAIN at the wall
    // has a box reaching 2 pixels right of its centre, so it stops at pixel 318, fine 2544, with
    // its edge at 320. That tick still moved 16 units, so the missile ends one tick later, when it
    // cannot move across at all.
    const flight flights[] = {
        {"straight on at four times the speed in quarter pixels",
         "PLAIN",
         100,
         100,
         2,
         -1,
         {{8, -4, 816, 792}, {8, -4, 832, 784}}},
        {"gravity stops adding at 40, 10 pixels a tick",
         "FALLING",
         100,
         60,
         0,
         9,
         {{0, 37, 800, 554},
          {0, 38, 800, 630},
          {0, 39, 800, 708},
          {0, 40, 800, 788},
          {0, 40, 800, 868}}},
        {"a floater in water rises by one on odd frames only",
         "FLOATING",
         60,
         200,
         0,
         0,
         {{0, -1, 480, 1598}, {0, -1, 480, 1596}, {0, -2, 480, 1592}}},
        {"and stops rising at -8, 2 pixels a tick",
         "FLOATING",
         60,
         200,
         0,
         -2,
         {{0, -8, 480, 1584}, {0, -8, 480, 1568}, {0, -8, 480, 1552}}},
        {"a floater out of water falls",
         "FLOATING",
         200,
         100,
         0,
         0,
         {{0, 1, 1600, 802}, {0, 2, 1600, 806}}},
        {"an underwater missile stops where the water ends",
         "DIVER",
         140,
         200,
         4,
         0,
         {{16, 0, 1152, 1600},
          {16, 0, 1184, 1600},
          {16, 0, 1216, 1600},
          {16, 0, 1248, 1600},
          {16, 0, 1264, 1600},  // part of the way keeps it flying
          {16, 0, 1264, 1600, false}}},
        {"a wall ahead ends it and skips the move down",
         "PLAIN",
         310,
         100,
         3,
         1,
         {{12, 4, 2504, 808}, {12, 4, 2528, 816}, {12, 4, 2544, 824}, {12, 4, 2544, 824, false}}},
        {"so does the ceiling",
         "PLAIN",
         100,
         36,
         0,
         -1,
         {{0, -4, 800, 280}, {0, -4, 800, 272}, {0, -4, 800, 272, false}}},
    };
    for (const flight& f : flights) {
        SCOPED_TRACE(f.what);
        const auto m = make(f.kind, f.x, f.y, f.dx, f.dy);
        for (std::size_t i = 0; i < f.ticks.size(); ++i) {
            SCOPED_TRACE(i + 1);
            // Set before the update because a floater in water reads it: frames 1 and 3 take its
            // dy to -1 and -2, frame 2 leaves it alone.
            the_game().set_frame(static_cast<std::int32_t>(i + 1));
            m->update();
            EXPECT_EQ(m->dx(), f.ticks[i].dx);
            EXPECT_EQ(m->dy(), f.ticks[i].dy);
            EXPECT_EQ(m->x(), f.ticks[i].x);
            EXPECT_EQ(m->y(), f.ticks[i].y);
            EXPECT_EQ(m->active(), f.ticks[i].active);
        }
    }
}

TEST_F(MissileWorld, MirroringAndTurningChooseTheDrawFlagsAndTheBox) {
    struct way {
        const char* kind;
        std::int32_t dx, dy;
        std::int32_t flags;
        std::int32_t width, height, x_offset, y_offset;
    };
    // In the MIRRORED rows flying left adds 0x40 and flying up adds 0x80. TURNING uses the same
    // two bits together for a half turn, 0xC0, and 0x100 for the quarter turn, so up is 0x1C0.
    // Where a kind both turns and mirrors, flying left flips 0x40 in the turned value: left is
    // 0xC0 with 0x40 flipped, 0x80. Turned up or down, the 8 × 4 box becomes 4 × 8 and its offsets
    // swap.
    const way ways[] = {
        {"PLAIN", -2, -1, 0, 4, 4, 2, 2},
        {"MIRRORED", 2, 1, 0, 8, 8, 4, 4},
        {"MIRRORED", -2, 1, 0x40, 8, 8, 4, 4},
        {"MIRRORED", 2, -1, 0x80, 8, 8, 4, 4},
        {"MIRRORED", -2, -1, 0xC0, 8, 8, 4, 4},
        {"TURNING", 2, 0, 0, 8, 4, 4, 2},
        {"TURNING", 2, -2, 0, 8, 4, 4, 2},  // as much up as across still counts as across
        {"TURNING", -2, 0, 0xC0, 8, 4, 4, 2},
        // Turned a quarter clockwise from pointing right: down; three quarters: up.
        {"TURNING", 0, -2, 0x1C0, 4, 8, 2, 4},
        {"TURNING", 1, 2, 0x100, 4, 8, 2, 4},
        {"TURNING_MIRRORED", -2, 0, 0x80, 8, 4, 4, 2},
        {"TURNING_MIRRORED", 0, -2, 0x1C0, 4, 8, 2, 4},
        {"TURNING_MIRRORED", -1, -2, 0x180, 4, 8, 2, 4},
        {"TURNING_MIRRORED", -1, 2, 0x140, 4, 8, 2, 4},
    };
    for (const way& w : ways) {
        SCOPED_TRACE(std::string(w.kind) + " " + std::to_string(w.dx) + "," + std::to_string(w.dy));
        const auto m = make(w.kind, 100, 100, w.dx, w.dy);
        EXPECT_EQ(m->draw_flags(), w.flags);
        EXPECT_EQ(m->width(), w.width);
        EXPECT_EQ(m->height(), w.height);
        EXPECT_EQ(m->x_offset(), w.x_offset);
        EXPECT_EQ(m->y_offset(), w.y_offset);
        // The position is the centre of the box, so the left edge lies one offset before it.
        EXPECT_EQ(m->left(), 100 - w.x_offset);
    }
}

// The demo data's dart (missile16x16 tile 2) points right: a yellow head, an orange tail. Drawn
// flying each way, its head must lead.
TEST_F(MissileWorld, ATurningSpriteIsDrawnNoseFirst) {
    missile_data darts;
    read_missile_types("missile DART:\n    appearance missile16x16 2\n    rotate\n", darts);
    ASSERT_EQ(darts.size(), 1);
    struct way {
        std::int32_t dx, dy;
    };
    const way ways[] = {{3, 0}, {-3, 0}, {0, -3}, {0, 3}, {-1, -3}, {1, 3}};
    // draw_subpixel is handed no canvas, yet the pixels are read back through this target, so it
    // has to exist before the first draw.
    tarvine::testing::canvas_target target;
    const draw_context context{};
    for (std::size_t i = 0; i < std::size(ways); ++i) {
        Missile m(darts, 0, 0, 0, ways[i].dx, ways[i].dy, 0);
        // The draw position counts 256 to a pixel. The sprites are 16 pixels wide and stand 32
        // apart, so no two share a column.
        m.draw_subpixel(context, static_cast<std::int32_t>(32 * i) * 256, 0);
    }
    // The centre of each colour's pixels in one drawn sprite.
    const auto centre = [&](std::size_t i, std::uint32_t colour) {
        // Sums the coordinates of the matching pixels; their mean is the centre, relative to the
        // sprite's own corner.
        std::int32_t sx = 0, sy = 0, n = 0;
        for (std::int32_t y = 0; y < 16; ++y)
            for (std::int32_t x = 0; x < 16; ++x) {
                const auto at = glimmora::point{static_cast<std::int32_t>(32 * i) + x, y};
                // The mask drops the top byte, so only the three colour bytes are compared.
                if ((target.bitmap().pixel(at) & 0xFFFFFF) == colour) {
                    sx += x;
                    sy += y;
                    ++n;
                }
            }
        EXPECT_GT(n, 0);
        // EXPECT_GT lets the test run on after a failure, so a colour that was not drawn must not
        // lead to a division by zero.
        return std::pair{n ? sx / n : 0, n ? sy / n : 0};
    };
    for (std::size_t i = 0; i < std::size(ways); ++i) {
        SCOPED_TRACE(std::to_string(ways[i].dx) + "," + std::to_string(ways[i].dy));
        const auto [hx, hy] = centre(i, 0xFFDC50);
        const auto [tx, ty] = centre(i, 0xE65A14);
        // The rule the missile itself turns by: a tie counts as across.
        const bool across = std::abs(ways[i].dy) <= std::abs(ways[i].dx);
        if (across) {
            // Compares two truths: the head lies right of the tail exactly when the missile flies
            // right.
            EXPECT_EQ(hx > tx, ways[i].dx > 0);
            EXPECT_LE(std::abs(hy - ty), 1);  // in line, give or take the odd pixel
        } else {
            EXPECT_EQ(hy > ty, ways[i].dy > 0);
            EXPECT_LE(std::abs(hx - tx), 1);
        }
    }
}

// A target that every damage type but gas can hurt.
class target : public testing::test_creature {
public:
    using test_creature::test_creature;
    // Refusing one type lets a test tell a creature that was touched from one that was hurt.
    bool can_be_damaged(damage_type type) const override { return type != damage_type::gas; }
};

TEST_F(MissileWorld, HitsEveryCreatureItTouchesThatItsSideMayHurt) {
    struct shot {
        const char* what;
        const char* kind;
        std::int32_t alignment;
        std::vector<std::int32_t> sides;  // of targets around (100, 100)
        std::vector<bool> hit;
    };
    // Side 1 spares side 1 but not side 0, so a creature of no side is fair game. HARMLESS has no
    // damage line and so hits for 0 points of type 0, which still counts as a hit and ends the
    // missile.
    const shot shots[] = {
        {"two overlapping creatures are both hit", "PLAIN", 1, {2, 0}, {true, true}},
        {"its own side is spared", "PLAIN", 1, {1, 2}, {false, true}},
        {"alignment 0 hits every side", "PLAIN", 0, {0, 1}, {true, true}},
        {"no damage line: 0 points of cold still hit", "HARMLESS", 1, {2}, {true}},
    };
    for (const shot& s : shots) {
        SCOPED_TRACE(s.what);
        // Entered anew for each shot, so the targets of the shot before are not in the way.
        testing::enter_cell_level(missile_room);
        std::vector<boost::intrusive_ptr<target>> targets;
        for (const std::int32_t side : s.sides) {
            // The test keeps its own reference, so the hits can be read whatever the game does
            // with the object.
            targets.push_back(new target(100, 100));
            targets.back()->side = side;
            the_game().add_object(targets.back());
        }
        // Starts left of the targets and moves 1 pixel, to 91; that single tick has to bring the
        // boxes together.
        const auto m = make(s.kind, 90, 100, 1, 0, s.alignment);
        m->update();
        bool any = false;
        for (std::size_t i = 0; i < targets.size(); ++i) {
            const missile_type& kind = m->type();
            const std::vector<testing::hit> expected =
                s.hit[i] ? std::vector<testing::hit>{{kind.damage, damage_type(kind.damage_type)}}
                         : std::vector<testing::hit>{};
            EXPECT_EQ(targets[i]->hits, expected) << i;
            any = any || s.hit[i];
        }
        // One hit is enough to end the missile, even when another creature it touches was spared,
        // as in the second shot.
        EXPECT_EQ(m->active(), !any);
    }
}

TEST_F(MissileWorld, ADamageTypeTheTargetShrugsOffLeavesItFlying) {
    missile_data gas;
    read_missile_types("missile GAS:\n    appearance missile8x8 0\n    damage 5 gas\n", gas);
    const boost::intrusive_ptr<target> t(new target(100, 100));
    the_game().add_object(t);
    // Index 0 is the table's one kind. The missile has alignment 0, so the target's side cannot be
    // what spares it.
    const boost::intrusive_ptr<Missile> m(new Missile(gas, 0, 96, 100, 1, 0, 0));
    m->update();
    // The refusal has two effects to check: no hit is recorded, and the missile is not used up by
    // the touch.
    EXPECT_TRUE(t->hits.empty());
    EXPECT_TRUE(m->active());
}

TEST_F(MissileWorld, AMissileAWallStopsStillHitsWhatItOverlaps) {
    const boost::intrusive_ptr<target> t(new target(310, 100));
    t->side = 2;
    the_game().add_object(t);
    // The box reaches from 315 to 319, so 1 pixel is left before the wall at 320.
    const auto m = make("PLAIN", 317, 100, 4, 0, 1);
    m->update();  // 1 pixel of 4: part of the way
    // Holds either way: the missile struck and ended, or missed and flies on. Just the mix of the
    // two is ruled out, since this tick is not the one under test.
    EXPECT_TRUE(m->active() == t->hits.empty());
    t->hits.clear();
    // Brings the missile back in case the first tick ended it. With the hits cleared above, what
    // is found below comes from the second tick alone.
    m->set_active(true);
    m->update();  // not at all
    EXPECT_FALSE(m->active());
    // Creatures are looked for even in the tick in which the wall ends the missile.
    EXPECT_EQ(t->hits, (std::vector<testing::hit>{{3, damage_type::fire}}));
}

TEST_F(MissileWorld, LaunchAddsOnlyAMissileWhoseMuzzleIsClear) {
    struct muzzle {
        std::int32_t x, y, ox, oy;
        bool launched;
    };
    // x and y are where the launch starts, ox and oy how far the missile is moved from there
    // before it flies. The last row is blocked across although its way down is free, and one short
    // move is enough to refuse the launch.
    const muzzle muzzles[] = {
        {100, 100, 0, 0, true},    {100, 100, 20, -30, true},
        {300, 100, 20, 0, false},  // the wall at 320 stops the move across
        {100, 60, 0, -40, false},  // the ceiling at 32 stops the move up
        {300, 100, 40, 40, false},
    };
    for (const muzzle& m : muzzles) {
        SCOPED_TRACE(std::to_string(m.x) + "," + std::to_string(m.y) + " +" + std::to_string(m.ox) +
                     "," + std::to_string(m.oy));
        testing::enter_cell_level(missile_room);
        // The return value says whether the missile entered the game. The speed of 10 pixels a
        // tick shows up below as a dx of 40.
        EXPECT_EQ(Missile::launch("SPARK", m.x, m.y, 10, 0, m.ox, m.oy, 1), m.launched);
        // The room is 12 × 32 = 384 pixels wide and 9 × 32 = 288 high, so this area takes in all
        // of it and would show a missile left behind by a refused launch.
        const std::vector<entity_ref> objects = the_game().get_objects_in(0, 0, 400, 300);
        ASSERT_EQ(objects.size(), m.launched ? 1u : 0u);
        if (m.launched) {
            const auto* launched = dynamic_cast<const Missile*>(objects[0].get());
            ASSERT_NE(launched, nullptr);
            EXPECT_EQ(launched->type().name, "SPARK");
            // The position is start plus offset exactly: launching makes no flying move of its
            // own.
            EXPECT_EQ(launched->x(), (m.x + m.ox) * 8);
            EXPECT_EQ(launched->y(), (m.y + m.oy) * 8);
            EXPECT_EQ(launched->dx(), 40);
            EXPECT_EQ(launched->alignment(), 1);
            EXPECT_EQ(launched->flag_id(), -1);
            EXPECT_FALSE(launched->is_persistent());
            EXPECT_EQ(launched->z(), 20);
        }
    }
    try {
        // launch looks the name up with the same error text as index_of.
        Missile::launch("NO_SUCH", 100, 100, 1, 0, 0, 0, 0);
        FAIL() << "an unknown name launched";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Illegal missile name: 'NO_SUCH'");
    }
}

TEST_F(MissileWorld, MoveFullyMovesAnyEntityAcrossThenDown) {
    const auto m = make("PLAIN", 300, 100, 0, 0);
    // The distances are whole pixels, and the missile's own speed of 0 plays no part. True means
    // both moves went the full way.
    EXPECT_TRUE(move_fully(*m, -10, 20));
    EXPECT_EQ(m->x(), 290 * 8);
    EXPECT_EQ(m->y(), 120 * 8);
    // Short across, yet the move down is still made.
    EXPECT_FALSE(move_fully(*m, 100, 10));
    EXPECT_EQ(m->x(), 318 * 8);
    EXPECT_EQ(m->y(), 130 * 8);
}

// A box from the file larger than any level is cut to 65536 pixels, whose fine units the
// movement's sums still hold.
TEST_F(MissileWorld, AHugeBoxFliesWithoutOverflowing) {
    missile_data huge;
    // Both spellings are the largest 32-bit value, one in hexadecimal and one in decimal. Flying
    // up with rotate swaps width and height, so the limit has to hold for both.
    read_missile_types(
        "missile HUGE:\n    appearance missile8x8 0\n    width 0x7fffffff\n"
        "    height 2147483647\n    rotate\n",
        huge);
    ASSERT_EQ(huge.size(), 1);
    // In fine units this is 65536 × 8 = 524288, far below the 32-bit limit.
    EXPECT_EQ(huge.at(0).width, 65536);
    EXPECT_EQ(huge.at(0).x_offset, 32768);
    const boost::intrusive_ptr<Missile> m(new Missile(huge, 0, 100, 100, 0, -3, 0));
    for (int tick = 0; tick < 3; ++tick)
        m->update();
    EXPECT_EQ(m->height(), 65536);
    // Taken from wherever the missile ended up; the point is that half the huge box can be
    // subtracted without wrapping round.
    EXPECT_EQ(m->top(), fine_to_pixel(m->y()) - 32768);
}

TEST_F(MissileWorld, ScriptSpeedsStopShortOfOverflowing) {
    // Four times either value would not fit in 32 bits, so the speed is limited to 2 to the power
    // of 24 quarter pixels. Twice that, the fine units moved per tick, still fits.
    const auto m = make("PLAIN", 100, 100, INT32_MAX, INT32_MIN);
    EXPECT_EQ(m->dx(), 1 << 24);
    EXPECT_EQ(m->dy(), -(1 << 24));
    m->update();  // to the wall, then to the ceiling
    EXPECT_EQ(m->x(), 318 * 8);
    EXPECT_EQ(m->y(), 34 * 8);
    // Both moves were cut short but neither was zero, so the missile lives until the next tick,
    // when it cannot move.
    EXPECT_TRUE(m->active());
    m->update();
    EXPECT_FALSE(m->active());
}

// Streams before version 14 name the kind by its index in the program's table, before 11 they
// hold no alignment.
TEST_F(MissileWorld, SavedFormReadsBackInEachStreamVersion) {
    // Comes before the reading, which has to turn a saved kind of object back into a Missile.
    register_world_kinds();
    const missile_data& game_table = get_missile_data();
    const std::int32_t spark = game_table.index_of("SPARK");
    // Built from the game's table because loading looks kinds up there. The negative position and
    // speed make the saved numbers cover both signs.
    const boost::intrusive_ptr<Missile> original(new Missile(game_table, spark, -40, 70, -3, 5, 2));
    serializer out("savegame");
    out.write_object(original);
    const std::string bytes = out.bytes();
    // The missile's fields close the stream: its name and alignment, or its index and alignment.
    std::string name_tail, index_tail, index_only_tail;
    // A name is saved as its length and then its characters: 5, then SPARK.
    object_stream::append_unsigned(name_tail, 5);
    name_tail += "SPARK";
    object_stream::append_signed(name_tail, 2);
    object_stream::append_signed(index_tail, spark);
    object_stream::append_signed(index_tail, 2);
    object_stream::append_signed(index_only_tail, spark);
    // Checks the assumed layout before the bytes are cut; if fields are ever added behind the
    // alignment, the test stops here.
    ASSERT_TRUE(bytes.ends_with(name_tail));
    const std::string head = bytes.substr(0, bytes.size() - name_tail.size());

    struct row {
        std::int32_t version;
        std::string bytes;
        std::int32_t alignment;
    };
    // The versions sit on both sides of each change: 14 is the first with a name and 13 the last
    // with an index, 11 the first with an alignment and 10 the last without. Version 10 therefore
    // reads back as alignment 0, although the original had 2.
    const row rows[] = {
        {20, bytes, 2},
        {14, bytes, 2},
        {13, head + index_tail, 2},
        {11, head + index_tail, 2},
        {10, head + index_only_tail, 0},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.version);
        deserializer in(r.bytes, "savegame");
        // Has to be set before reading, since it decides which of the forms the last fields are
        // taken for.
        in.version = r.version;
        entity_ref loaded;
        read_entity_reference(in, loaded);
        // A field read in the wrong form can still give a plausible value; leftover bytes would
        // give it away.
        EXPECT_EQ(in.bytes_left(), 0u);
        const auto* back = dynamic_cast<const Missile*>(loaded.get());
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->x(), -320);
        EXPECT_EQ(back->y(), 560);
        EXPECT_EQ(back->dx(), -12);
        EXPECT_EQ(back->dy(), 20);
        // Compared by address: the loaded missile refers to the shared entry and not to a copy.
        EXPECT_EQ(&back->type(), &game_table.at(spark));
        EXPECT_EQ(back->alignment(), r.alignment);
        // Loading and saving again must give the same bytes. The version 10 row could not, having
        // lost its alignment.
        if (r.version > 13) {
            serializer again("savegame");
            again.write_object(loaded);
            EXPECT_EQ(again.bytes(), bytes);
        }
    }
}

TEST_F(MissileWorld, ASavedKindTheTableLacksIsRefused) {
    register_world_kinds();
    missile_data other;
    // Saving takes the name from the missile's own table, so GONE can be written; reading looks it
    // up in the game's table, where it is missing.
    read_missile_types("missile GONE:\n    appearance missile8x8 0\n", other);
    serializer out("savegame");
    out.write_object(new Missile(other, 0, 1, 2, 3, 4, 0));
    std::string bytes = out.bytes();
    try {
        deserializer in(bytes, "savegame");
        entity_ref loaded;
        read_entity_reference(in, loaded);
        FAIL() << "a kind the table lacks was loaded";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Illegal missile name: 'GONE'");
    }
    // An old stream's index one past the table, or below it.
    std::string name_tail;
    // The same layout as for SPARK, with a name of 4 characters and alignment 0.
    object_stream::append_unsigned(name_tail, 4);
    name_tail += "GONE";
    object_stream::append_signed(name_tail, 0);
    ASSERT_TRUE(bytes.ends_with(name_tail));
    // The two nearest indexes outside the table, one on each side.
    for (const std::int32_t index : {get_missile_data().size(), -1}) {
        SCOPED_TRACE(index);
        std::string old = bytes.substr(0, bytes.size() - name_tail.size());
        object_stream::append_signed(old, index);
        object_stream::append_signed(old, 0);
        deserializer in(old, "savegame");
        // At version 13 the number is taken as an index; from 14 on it would be read as the length
        // of a name.
        in.version = 13;
        entity_ref loaded;
        try {
            read_entity_reference(in, loaded);
            FAIL() << "an index outside the table was loaded";
        } catch (const deserializer::error& e) {
            // The loader reports this with its own error type, not with the std::out_of_range that
            // at() throws.
            EXPECT_STREQ(e.what(), "missile type index outside the table");
        }
    }
}

}  // namespace
}  // namespace tarvine::corvel
