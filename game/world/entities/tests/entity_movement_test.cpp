/*
 * Places box entities on small hand-made collision maps and checks how far they can move, what
 * they touch and when they count as airborne. Positions are in fine units, 8 to a pixel and 256 to
 * a cell; directions run clockwise from 0 for up, so even ones are straight, odd ones diagonal,
 * and dir ^ 4 is the opposite. Movement takes the map and the other entities from the_game(), so a
 * current_level has to be in place before a box is asked to move. Most tests are tables whose rows
 * each get a fresh level and a fresh box.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "game/world/entities/collision_scan.hpp"
#include "game/world/entities/entity.hpp"
#include "game/world/entities/game.hpp"
#include "game/world/tests/box_entity.hpp"
#include "game/world/tests/collision_fixture.hpp"
#include "tarvine/testing/log_capture.hpp"

namespace tarvine::corvel {
namespace {

using testing::box_entity;
using testing::box_shape;
using testing::collision_cell;
using testing::collision_level;
namespace bit = collision_bit;

// The game plays in the given level, with no objects, until the end of the scope.
class current_level {
public:
    // Ending the game first drops the objects of whatever ran before, so that they cannot block
    // movers on the new level.
    explicit current_level(std::shared_ptr<const Level> level) {
        the_game().end_game();
        the_game().set_current_level(std::move(level));
    }
    // A copy would clear the game's level when it is destroyed, while the first object still
    // relies on it.
    current_level(const current_level&) = delete;
    current_level& operator=(const current_level&) = delete;
    // Also drops the objects a case has added. Declared inside a loop, this gives each row an
    // empty game.
    ~current_level() {
        the_game().end_game();
        the_game().set_current_level(nullptr);
    }
};

// A box whose top-left corner lies at fine (l, t).
boost::intrusive_ptr<box_entity> box_at(std::int32_t l, std::int32_t t, box_shape shape = {}) {
    // The box is positioned by its hot spot, which lies in its middle: for the default 32 × 32
    // pixels, l = 512 gives x = 512 + 8 * 16 = 640. Checks on x() and y() therefore add 128 to the
    // corner.
    const auto e = testing::make_box(0, 0, shape);
    e->set_x(l + 8 * (shape.width / 2));
    e->set_y(t + 8 * (shape.height / 2));
    // Makes the starting place the previous position too, so that placing the box does not look
    // like a move. The check of previous_x() after a move depends on it.
    e->sync_previous_position();
    return e;
}

// Each cut takes 8 pixels, 64 fine units, off a corner. The lower right one then runs from (right
// - 64, bottom) to (right, bottom - 64), and the flat bottom is 64 shorter at either end.
constexpr box_shape cut8{32, 32, 8, 16};

// The tables fill this by position, so the order of the fields matters: {false, true} is a ceiling
// crawler.
struct mover_traits {
    bool underwater = false;
    bool ceiling_crawler = false;
    bool kept_on_map = false;
    bool ghost = false;
};

void give(box_entity& e, const mover_traits& traits) {
    e.underwater = traits.underwater;
    e.ceiling_crawler = traits.ceiling_crawler;
    e.kept_on_map = traits.kept_on_map;
    e.ghost = traits.ghost;
}

// Hand-made corners of an 8 x 8 map (2048 fine units a side); the default box is 256 square.
using cell_list = std::vector<collision_cell>;
// A cell is given as column, row and the faces that block, with an optional fourth value that is 1
// for water and 8 for a stop cell in the tables below. The top faces of row 4 lie at y = 4 * 256 =
// 1024 and reach from x = 0 to 768.
const cell_list& floor_at_1024() {
    static const cell_list cells{{0, 4, bit::top}, {1, 4, bit::top}, {2, 4, bit::top}};
    return cells;
}
// "/" from (768, 1024) up to (1024, 768): x + y = 1792.
const cell_list& rising_slope() {
    static const cell_list cells{{3, 3, bit::rising_upper}};
    return cells;
}
// "\" from (256, 768) down to (512, 1024): x - y = -512.
const cell_list& falling_slope() {
    static const cell_list cells{{1, 3, bit::falling_upper}};
    return cells;
}

TEST(EntityMovement, FreeDistanceAgainstCellsAndEdges) {
    struct distance_case {
        const char* what;
        cell_list cells;
        std::string level_lines;
        std::int32_t l, t;
        box_shape shape;
        mover_traits traits;
        std::int32_t dir, n, expected;
    };
    const cell_list& floor = floor_at_1024();
    const cell_list& rising = rising_slope();
    const cell_list& falling = falling_slope();
    // The left face of column 4 is at x = 1024. A box at l = 512 has its right side at 768, which
    // leaves 256.
    const cell_list wall{{4, 3, bit::left}};
    // The bottom face of row 2 is at y = 768, 32 above a box whose top is at 800.
    const cell_list ceiling{{2, 2, bit::bottom}};
    // The square corner (512, 768) has x + y = 1280. Each unit up-left lowers the sum by 2, so
    // 1024 is reached after 128.
    const cell_list face_down_right{{1, 2, bit::rising_lower}};  // x + y = 1024
    // The corner (768, 768) has x - y = 0 and its cut edge -64. Each unit up-right adds 2, so 256
    // is reached after 320 / 2 = 160.
    const cell_list face_down_left{{3, 2, bit::falling_lower}};  // x - y = 256
    // Water in row 3 up to column 3 and under the box; the cells above are dry.
    const cell_list water{{1, 3, 0, 1}, {2, 3, 0, 1}, {3, 3, 0, 1}, {2, 4, 0, 1}};
    // A stop cell holds a crawler only when entered from below: its lower side is at y = 768, so a
    // box with its top at 800 gets 32, while sideways moves pass.
    const cell_list stop{{2, 2, 0, 8}};
    const cell_list far_wall{{7, 2, bit::right}};
    const mover_traits plain{}, underwater{true}, crawler{false, true}, kept{false, false, true},
        ghost{false, false, false, true};
    // At l = 512, t = 768 the square lower right corner is (768, 1024), whose sum 1792 is already
    // on the rising slope, so it cannot move right. The cut edge lies 64 behind it, which leaves
    // 64. A negative n reverses the direction, but the distance comes back positive. Where two map
    // edges lie ahead, as at (16, 40) going up-left, the nearer one decides.
    const distance_case cases[] = {
        {"standing on a floor", floor, "", 512, 768, {}, plain, 4, 8, 0},
        {"nothing to the right of the floor", floor, "", 512, 768, {}, plain, 2, 8, 8},
        {"down-right into the floor", floor, "", 512, 768, {}, plain, 3, 8, 0},
        {"a pixel above the floor", floor, "", 512, 760, {}, plain, 4, 20, 8},
        {"up is the opposite of a negative down", floor, "", 512, 760, {}, plain, 4, -20, 20},
        {"a wall ahead", wall, "", 512, 768, {}, plain, 2, 1000, 256},
        {"a ceiling above", ceiling, "", 512, 800, {}, plain, 0, 100, 32},
        {"a square corner at a rising slope's foot", rising, "", 512, 768, {}, plain, 2, 100, 0},
        {"a cut corner climbs onto it", rising, "", 512, 768, cut8, plain, 2, 100, 64},
        {"a square corner at a falling slope's foot", falling, "", 512, 768, {}, plain, 6, 99, 0},
        {"a cut corner climbs onto it", falling, "", 512, 768, cut8, plain, 6, 100, 64},
        {"up-left onto a down-right face", face_down_right, "", 512, 768, {}, plain, 7, 1000, 128},
        {"up-right onto a down-left face", face_down_left, "", 512, 768, cut8, plain, 1, 999, 160},
        // The diagonal term of a diagonal move is halved toward zero: -1 / 2 is 0 and blocks.
        {"a diagonal term of -1 blocks", rising, "", 513, 768, {}, plain, 3, 8, 0},
        {"a diagonal term of -2 is beside the path", rising, "", 514, 768, {}, plain, 3, 8, 8},
        {"underwater, it keeps to the water", water, "", 512, 768, {}, underwater, 2, 999, 256},
        {"nor can it rise out of it", water, "", 512, 768, {}, underwater, 0, 100, 0},
        {"others leave the water", water, "", 512, 768, {}, plain, 2, 1000, 1000},
        {"a ceiling crawler stops under a stop cell", stop, "", 512, 800, {}, crawler, 0, 99, 32},
        {"but goes right into it", stop, "", 256, 512, {}, crawler, 2, 100, 100},
        {"others pass a stop cell", stop, "", 512, 800, {}, plain, 0, 100, 100},
        {"the left edge holds a mover kept on the map", {}, "", 16, 512, {}, kept, 6, 100, 16},
        {"not on a level wrapping across", {}, "    wrap_h\n", 16, 512, {}, kept, 6, 100, 100},
        {"nor a mover that may leave", {}, "", 16, 512, {}, plain, 6, 100, 100},
        {"the right edge", {}, "", 2040 - 256, 512, {}, kept, 2, 100, 8},
        {"the top edge", {}, "", 512, 8, {}, kept, 0, 100, 8},
        {"the bottom edge", {}, "", 512, 2040 - 256, {}, kept, 4, 100, 8},
        {"not on a level wrapping down", {}, "    wrap_v\n", 512, 2040 - 256, {}, kept, 4, 99, 99},
        {"up-left meets the nearer edge", {}, "", 16, 40, {}, kept, 7, 100, 16},
        // The cell range is clamped, not wrapped: the wall of the last column is not met.
        {"no cells beyond the left edge", far_wall, "    wrap_h\n", -64, 512, {}, plain, 6, 99, 99},
        {"walls are nothing to a ghost", wall, "", 512, 768, {}, ghost, 2, 1000, 1000},
    };
    for (const distance_case& c : cases) {
        SCOPED_TRACE(c.what);
        const current_level level(collision_level(8, 8, c.cells, c.level_lines));
        const auto e = box_at(c.l, c.t, c.shape);
        give(*e, c.traits);
        EXPECT_EQ(e->free_distance(c.dir, c.n), c.expected);
        const std::int32_t x = e->x(), y = e->y();
        // move() has to agree with free_distance(), which is asked first, while the box is still
        // in its starting place.
        EXPECT_EQ(e->move(c.dir, c.n), c.expected < 0 ? 0 : c.expected);
        // Turns a negative distance into the opposite direction: 4 ^ 4 is 0, so -20 down is
        // checked as 20 up.
        const std::int32_t dir = c.n < 0 ? c.dir ^ 4 : c.dir;
        // A diagonal distance counts in full on both axes: 160 up-right is x + 160 and y - 160.
        EXPECT_EQ(e->x(), x + c.expected * direction_dx[static_cast<std::size_t>(dir)]);
        EXPECT_EQ(e->y(), y + c.expected * direction_dy[static_cast<std::size_t>(dir)]);
        EXPECT_EQ(e->previous_x(), x);  // drawn as a slide
    }
}

TEST(EntityMovement, SolidEntitiesBlock) {
    struct solid_case {
        const char* what;
        bool mover_solid, other_solid;
        bool blocks;
    };
    // A mover is blocked when either of the two is solid, so only the pair of non-solid entities
    // passes.
    const solid_case cases[] = {
        {"a non-solid mover passes a non-solid entity", false, false, false},
        {"a non-solid mover stops at a solid one", false, true, true},
        {"a solid mover stops at any entity", true, false, true},
        {"two solid ones do not overlap", true, true, true},
    };
    for (const solid_case& c : cases) {
        SCOPED_TRACE(c.what);
        const current_level level(collision_level(16, 8, {}));
        // Fine box 1024..1280 × 700..956, reaching above and below the mover's way.
        const auto other = box_at(1024, 700);
        // The movers join the game as well, so their places are chosen to keep them out of each
        // other's way. The distances to the faces are 1024 - 768 = 256 from the left, 700 - 556 =
        // 144 from above and 1100 - 956 = 144 from below.
        other->solid = c.other_solid;
        the_game().add_object(other);
        const auto beside = box_at(512, 768);
        const auto above = box_at(1024, 300);
        const auto below = box_at(1100, 1100);
        for (const auto& mover : {beside, above, below}) {
            mover->solid = c.mover_solid;
            the_game().add_object(mover);
        }
        // It meets the left, top and bottom faces; its own box is never in its way.
        EXPECT_EQ(beside->move(2, 500), c.blocks ? 256 : 500);
        EXPECT_EQ(above->free_distance(4, 500), c.blocks ? 144 : 500);
        EXPECT_EQ(below->free_distance(0, 500), c.blocks ? 144 : 500);
        // A blocked mover ends with its right side at 1024, exactly on the other's left side, and
        // sharing an edge is no overlap. An unblocked one ends at 1012 to 1268, well inside.
        EXPECT_EQ(beside->intersects(*other), !c.blocks);
    }
}

TEST(EntityMovement, TouchesWhatLiesAgainstASide) {
    struct touch_case {
        const char* what;
        cell_list cells;
        std::int32_t l, t;
        box_shape shape;
        mover_traits traits;
        std::int32_t dir;
        bool expected;
    };
    const cell_list& floor = floor_at_1024();
    const cell_list& rising = rising_slope();
    const cell_list& falling = falling_slope();
    // The box at (256, 768) fills cell (1, 3) exactly, so the faces of the neighbouring cells lie
    // right against its sides.
    const cell_list wall_right{{2, 3, bit::left}};
    const cell_list wall_left{{0, 3, bit::right}};
    const cell_list ceiling{{1, 2, bit::bottom}};
    // For the cut box at (704, 640) the corner (960, 640) gives x - y = 320, and the cut takes off
    // 64: exactly 256.
    const cell_list face_down_left{{3, 2, bit::falling_lower}};  // x - y = 256
    // For the cut box at (448, 512) the corner sum is 960, and the cut adds 64: exactly 1024.
    const cell_list face_down_right{{1, 2, bit::rising_lower}};  // x + y = 1024
    // The single water cell is the one the box fills, so everything beside it is dry and holds an
    // underwater mover like a wall.
    const cell_list water_end{{1, 3, 0, 1}};
    const cell_list stop{{1, 2, 0, 8}};
    const mover_traits plain{}, underwater{true}, crawler{false, true}, kept{false, false, true};
    // Contact is exact, without tolerance: one unit off the floor or the slope already counts as
    // not touching. The cut edge at l = 576 has 832 + 1024 - 64 = 1792 and lies on the slope; at
    // 575 it misses. A diagonal side exists only where the corner is cut, so a square box touches
    // nothing in an odd direction.
    const touch_case cases[] = {
        {"standing on the floor", floor, 256, 768, {}, plain, 4, true},
        {"a unit above it", floor, 256, 767, {}, plain, 4, false},
        {"nothing to the right", floor, 256, 768, {}, plain, 2, false},
        {"a wall to the right", wall_right, 256, 768, {}, plain, 2, true},
        {"a wall to the left", wall_left, 256, 768, {}, plain, 6, true},
        {"a ceiling above", ceiling, 256, 768, {}, plain, 0, true},
        {"a ceiling a unit above", ceiling, 256, 769, {}, plain, 0, false},
        {"no cut corner touches nothing", floor, 256, 768, {}, plain, 1, false},
        {"a cut corner on a rising slope", rising, 576, 768, cut8, plain, 3, true},
        {"a cut corner a unit from it", rising, 575, 768, cut8, plain, 3, false},
        {"a cut corner under a face looking down-left", face_down_left, 704, 640, cut8, plain, 1,
         true},
        {"a cut corner on a falling slope", falling, 448, 768, cut8, plain, 5, true},
        {"a cut corner under a face looking down-right", face_down_right, 448, 512, cut8, plain, 7,
         true},
        {"the left edge holds a mover kept on the map", {}, 0, 768, {}, kept, 6, true},
        {"but not one that may leave", {}, 0, 768, {}, plain, 6, false},
        {"the water's end for an underwater mover", water_end, 256, 768, {}, underwater, 2, true},
        {"a ceiling crawler's stop cell above", stop, 256, 768, {}, crawler, 0, true},
    };
    for (const touch_case& c : cases) {
        SCOPED_TRACE(c.what);
        const current_level level(collision_level(8, 8, c.cells));
        const auto e = box_at(c.l, c.t, c.shape);
        give(*e, c.traits);
        EXPECT_EQ(e->touches(c.dir), c.expected);
    }
}

TEST(EntityMovement, TouchesTheFacesOfBlockingEntities) {
    const current_level level(collision_level(8, 8, {}));
    const auto e = box_at(256, 512);
    const auto under = box_at(300, 768);
    // Only the lower box joins the game. It spans x 300 to 556 with its top at 768, right under
    // the first box's bottom side.
    the_game().add_object(under);
    EXPECT_FALSE(e->touches(4));  // neither is solid
    under->solid = true;
    EXPECT_TRUE(e->touches(4));
    EXPECT_FALSE(e->touches(2));
    EXPECT_FALSE(e->touches(3));  // entities do not meet cut corners
    // A solid entity is ground just as a floor cell is.
    EXPECT_FALSE(e->is_airborne(false));
}

TEST(EntityMovement, TouchesBeyondTheEndsOfASide) {
    // A floor and a ceiling that both end at x = 768.
    const std::vector<collision_cell> cells{{0, 4, bit::top},    {1, 4, bit::top},
                                            {2, 4, bit::top},    {0, 2, bit::bottom},
                                            {1, 2, bit::bottom}, {2, 2, bit::bottom}};
    struct beyond_case {
        const char* what;
        std::int32_t l;
        std::int32_t dir, n;
        bool expected;
    };
    // The box is 256 high and fills the gap between the ceiling at y = 768 and the floor at 1024,
    // so only l varies. Below, a positive n looks at the last n units of the side: at l = 520 the
    // right side is at 776, so 8 units cover 768 to 776 and miss the floor, while 9 begin at 767
    // and meet it. A strip of no width counts as met, even at l = 1000 where there is no ceiling.
    const beyond_case cases[] = {
        {"no strip at all", 1000, 0, 0, true},
        {"floor under the last units of the bottom side", 512, 4, 8, true},
        {"past the floor's end", 520, 4, 8, false},
        {"a wide strip reaching back onto it", 520, 4, 9, true},
        {"behind the left end", 520, 4, -8, true},
        {"ceiling beyond the right end", 504, 0, -8, true},
        {"no ceiling beyond the right end", 520, 0, -8, false},
        {"ceiling before the left end", 600, 0, 8, true},
        {"an invalid side", 512, 8, 8, false},
    };
    for (const beyond_case& c : cases) {
        SCOPED_TRACE(c.what);
        const current_level level(collision_level(8, 8, cells));
        const auto e = box_at(c.l, 768);
        EXPECT_EQ(e->touches_beyond(c.dir, c.n), c.expected);
    }
}

TEST(EntityMovement, WalkingStopsWhereTheGroundEnds) {
    struct ledge_case {
        const char* what;
        std::vector<collision_cell> cells;
        std::int32_t l;
        std::int32_t dir, n;
        std::int32_t walked;
    };
    const std::vector<collision_cell> west{{0, 4, bit::top}, {1, 4, bit::top}, {2, 4, bit::top}};
    const std::vector<collision_cell> east{{3, 4, bit::top}, {4, 4, bit::top}, {5, 4, bit::top}};
    // From l = 504 the right side starts at 760. At 768 the strip still has its last unit of
    // floor, so one more step is taken and the walk ends at 769, after 9. Going left from 776 it
    // ends at 768, after 8. Starting at l = 513, the side is at 769 already and nothing is walked.
    const ledge_case cases[] = {
        // The strip [R - 1, R) keeps ground until R passes 768.
        {"right to the ledge", west, 504, 2, 16, 9},
        {"a long walk stops there too", west, 504, 2, 100000, 9},
        {"no floor under the strip", west, 513, 2, 16, 0},
        {"left to the ledge", east, 776, 6, 16, 8},
        {"a negative distance walks the other way", east, 776, 2, -16, 8},
        {"flat ground all the way", west, 0, 2, 16, 16},
        {"not up or down", west, 0, 4, 16, 0},
    };
    for (const ledge_case& c : cases) {
        SCOPED_TRACE(c.what);
        const current_level level(collision_level(8, 8, c.cells));
        const auto e = box_at(c.l, 768);
        const std::int32_t x = e->x();
        EXPECT_EQ(e->walk_without_falling(c.dir, c.n), c.walked);
        // A negative distance flips the side, so dir 2 with -16 is a walk to the left. The
        // distance returned is never negative, so the sign has to be put back here.
        const bool right = (c.dir == 2) == (c.n > 0);
        EXPECT_EQ(e->x(), x + (right ? c.walked : -c.walked));
        // The walk may carry one side past the ledge, but the rest of the bottom must still be on
        // the floor.
        EXPECT_FALSE(e->is_airborne(true));
    }
}

TEST(EntityMovement, WalkingOnASolidEntityOrTheMapsBottomEdge) {
    const current_level level(collision_level(8, 8, {}));
    const auto platform = box_at(256, 768);  // its top face spans x 256 to 512
    platform->solid = true;
    the_game().add_object(platform);
    // Its right side starts at 456 and its bottom at 768, on the platform's top. Ending at 513
    // makes 57 units; that its left part hangs over from the start does not matter.
    const auto walker = box_at(200, 512);
    the_game().add_object(walker);
    // The strip [R - 1, R) leaves the platform once R passes 512.
    EXPECT_EQ(walker->walk_without_falling(2, 1000), 57);
    EXPECT_EQ(walker->right_fine(), 513);
    // With no cells at all, the map's bottom edge carries a mover kept on the map. It starts at
    // the left edge, so after 100 to the right just 100 are free on the way back.
    const auto kept = box_at(0, 2048 - 256);
    kept->kept_on_map = true;
    EXPECT_EQ(kept->walk_without_falling(2, 100), 100);
    EXPECT_EQ(kept->walk_without_falling(6, 1000), 100);  // to the map's left edge
}

TEST(EntityMovement, WalkingFollowsSlopes) {
    struct slope_case {
        const char* what;
        std::vector<collision_cell> cells;
        std::int32_t l, t;
        std::int32_t dir, n;
        std::int32_t walked, dx, dy;
    };
    // Up: a floor at y = 1024 to x = 768, then "/" rising to (1024, 768).
    const std::vector<collision_cell> hill{
        {0, 4, bit::top}, {1, 4, bit::top}, {2, 4, bit::top}, {3, 3, bit::rising_upper}};
    // Down: a floor at y = 768 to x = 768, "\" falling to (1024, 1024), then a floor there.
    const std::vector<collision_cell> dale{
        {0, 3, bit::top}, {1, 3, bit::top}, {2, 3, bit::top}, {3, 3, bit::falling_upper},
        {4, 4, bit::top}, {5, 4, bit::top}, {6, 4, bit::top}};
    // The distance walked is horizontal, and a slope changes y by one unit for each unit of x. On
    // the hill the cut edge starts at 800 + 1024 - 64 = 1760, 32 short of 1792, so 100 units rise
    // by 68. The long way down ends when the flat bottom's right end, which starts at 960 - 64 =
    // 896, passes the floor's end at 1792: 1793 - 896 = 897.
    const slope_case cases[] = {
        // 32 flat to the foot of the slope, the rest up it.
        {"right and up", hill, 544, 768, 2, 100, 100, 100, -68},
        // The cut edge's lower end lies on the slope's top: 256 down it, then 44 flat.
        {"right and down", dale, 704, 512, 2, 300, 300, 300, 256},
        // However far it is asked to go, it stops at the slope's top, or at the floor's end.
        {"a long walk up", hill, 544, 768, 2, 100000, 288, 288, -256},
        {"a long walk down", dale, 704, 512, 2, 100000, 897, 897, 256},
        // 96 flat to the slope's foot, the rest up it.
        {"left and up", dale, 1056, 768, 6, 300, 300, -300, -204},
    };
    for (const slope_case& c : cases) {
        SCOPED_TRACE(c.what);
        const current_level level(collision_level(8, 8, c.cells));
        const auto e = box_at(c.l, c.t, cut8);
        const std::int32_t x = e->x(), y = e->y();
        EXPECT_EQ(e->walk_without_falling(c.dir, c.n), c.walked);
        EXPECT_EQ(e->x() - x, c.dx);
        EXPECT_EQ(e->y() - y, c.dy);
        // Also holds on a slope, where the cut corner alone carries the box.
        EXPECT_FALSE(e->is_airborne(false));
    }
}

TEST(EntityMovement, WalkOnSlopesTriesDownStraightThenUp) {
    // The slope runs along x + y = 1536. The cut edge starts at 256 + 1024 - 64 = 1216, so the box
    // goes 320 straight to the foot and climbs for the last 80 of its 400.
    const current_level level(
        collision_level(8, 8, {{0, 4, bit::top}, {1, 4, bit::top}, {2, 3, bit::rising_upper}}));
    // Down-right is blocked by the floor, right runs into the slope, up-right climbs it.
    const auto e = box_at(0, 768, cut8);
    EXPECT_EQ(e->walk_on_slopes(2, 400), 400);
    EXPECT_EQ(e->x(), 128 + 400);
    EXPECT_EQ(e->y(), 768 + 128 - 80);
}

TEST(EntityMovement, AirborneWithoutGroundUnderTheFlatBottom) {
    struct air_case {
        const char* what;
        cell_list cells;
        std::int32_t l, t;
        box_shape shape;
        bool kept_on_map;
        // The two columns hold is_airborne(false) and is_airborne(true); the latter also asks that
        // the box can fall. They agree in every row here and differ only when there is no level,
        // which the last test covers.
        bool airborne, airborne_and_free;
    };
    const cell_list floor{{1, 4, bit::top}};
    const cell_list& rising = rising_slope();
    // Any part of the flat bottom over floor is enough, so half a box over the end still stands.
    // On the slope, (832, 960) adds up to 1792 and carries the box; 8 units higher the sum is 1784
    // and nothing does. The bottom edge of the map is ground only for a mover kept on the map.
    const air_case cases[] = {
        {"on a floor", floor, 256, 768, {}, false, false, false},
        {"a pixel above it", floor, 256, 760, {}, false, true, true},
        {"half over its end", floor, 384, 768, {}, false, false, false},
        // The cut edge's lower end, (832, 960), lies on the slope.
        {"a cut corner on a rising slope", rising, 640, 704, cut8, false, false, false},
        {"a cut corner above it", rising, 640, 696, cut8, false, true, true},
        // Only the slope's lowest point meets the cut edge; the box can still slip down-left.
        {"a cut corner at the slope's foot", rising, 576, 768, cut8, false, true, true},
        {"on the map's bottom edge", {}, 256, 2048 - 256, {}, true, false, false},
        {"below it", {}, 256, 2048 - 256, {}, false, true, true},
    };
    for (const air_case& c : cases) {
        SCOPED_TRACE(c.what);
        const current_level level(collision_level(8, 8, c.cells));
        const auto e = box_at(c.l, c.t, c.shape);
        e->kept_on_map = c.kept_on_map;
        EXPECT_EQ(e->is_airborne(false), c.airborne);
        EXPECT_EQ(e->is_airborne(true), c.airborne_and_free);
    }
}

TEST(EntityMovement, InvalidDirectionMovesNothing) {
    const current_level level(collision_level(8, 8, {}));
    log_capture log;
    const auto e = box_at(512, 512);
    EXPECT_EQ(e->free_distance(9, 8), 0);
    EXPECT_EQ(e->move(-3, 8), 0);
    EXPECT_EQ(e->x(), 512 + 128);
    EXPECT_EQ(e->y(), 512 + 128);
    // Both calls report the direction as it was passed in. The log is compared here, before the
    // calls below, so this says nothing about whether those report anything.
    EXPECT_EQ(log.texts(), (std::vector<std::string>{"Invalid dir: 9", "Invalid dir: -3"}));
    EXPECT_FALSE(e->touches(8));
    EXPECT_FALSE(e->touches_beyond(8, 3));
    // Walking knows left and right only; up and down are valid directions elsewhere but walk
    // nothing.
    EXPECT_EQ(e->walk_without_falling(4, 8), 0);
    EXPECT_EQ(e->walk_on_slopes(0, 8), 0);
    // A mover passing walls is free whatever the direction, but has no step to take in this one.
    e->ghost = true;
    EXPECT_EQ(e->free_distance(9, 8), 8);
    // free_distance() lets a ghost through before it looks at the direction, but move() needs a
    // step to take, so it reports the direction and stays.
    EXPECT_EQ(e->move(12, 8), 0);
    EXPECT_EQ(e->x(), 512 + 128);
    EXPECT_EQ(log.texts().back(), "Invalid dir: 12");
}

TEST(EntityMovement, NothingMovesWithoutALevel) {
    the_game().end_game();
    the_game().set_current_level(nullptr);
    const auto e = box_at(512, 512);
    // Without a level an ordinary mover is held in place rather than set free.
    EXPECT_EQ(e->free_distance(2, 8), 0);
    EXPECT_EQ(e->move(4, 8), 0);
    EXPECT_FALSE(e->touches(4));
    EXPECT_EQ(e->walk_without_falling(2, 8), 0);
    // There is no ground, so the plain question says airborne; the stricter one says no because
    // nothing can fall.
    EXPECT_TRUE(e->is_airborne(false));
    EXPECT_FALSE(e->is_airborne(true));  // it cannot fall either
    e->ghost = true;
    // A ghost never asks the map, so it moves even with no level.
    EXPECT_EQ(e->move(2, 8), 8);
    // However far a script sends it, the position stays in its range.
    EXPECT_EQ(e->move(2, std::numeric_limits<std::int32_t>::max()),
              std::numeric_limits<std::int32_t>::max());
    // The full distance is returned although x started at 648 and could not take all of it: the
    // position stops at the largest value instead of wrapping to a negative one.
    EXPECT_EQ(e->x(), std::numeric_limits<std::int32_t>::max());
    // The smallest value has no positive counterpart, so the reversed distance is cut to the
    // largest one. Up with a negative distance is down, which is why y ends at the top of its
    // range.
    EXPECT_EQ(e->move(0, std::numeric_limits<std::int32_t>::min()),
              std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(e->y(), std::numeric_limits<std::int32_t>::max());
}

}  // namespace
}  // namespace tarvine::corvel
