/*
 * Checks how far a box entity can go in each kind of surroundings: cell walls and slopes, water,
 * stop cells, map edges, other entities, or no level at all. A test puts a hand-made level into
 * the program's game, places a box by its top-left corner, asks for the free distance and then
 * makes the move. The entity finds its level and its obstacles through that shared game, so the
 * level must be set before the box is asked anything. Distances are in fine units, 8 to a pixel
 * and 256 to a cell.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "game/world/collision_scan.hpp"
#include "game/world/entity.hpp"
#include "game/world/game.hpp"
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
    explicit current_level(std::shared_ptr<const Level> level) {
        // Ending the game first clears out what an earlier scope or test left, so no old object
        // stands in the new level.
        the_game().end_game();
        the_game().set_current_level(std::move(level));
    }
    // A copy would end the game and take the level away when it went out of scope, while the first
    // was still in use.
    current_level(const current_level&) = delete;
    current_level& operator=(const current_level&) = delete;
    ~current_level() {
        the_game().end_game();
        the_game().set_current_level(nullptr);
    }
};

// A box whose top-left corner lies at fine (l, t).
boost::intrusive_ptr<box_entity> box_at(std::int32_t l, std::int32_t t, box_shape shape = {}) {
    const auto e = testing::make_box(0, 0, shape);
    // An entity's position is the middle of its box, so half the size is added, 8 fine units to
    // the pixel: a 32-pixel box at l = 512 gets x = 512 + 8 * 16 = 640.
    e->set_x(l + 8 * (shape.width / 2));
    e->set_y(t + 8 * (shape.height / 2));
    // Makes the previous position the starting one, so that a move's slide can be checked to begin
    // there and not where the box was made.
    e->sync_previous_position();
    return e;
}

// The third value cuts the corners by 8 pixels, which is 64 fine units.
constexpr box_shape cut8{32, 32, 8, 16};

// The case table fills these by position, so the order of the fields matters: {false, false, true}
// is a mover kept on the map, and a fourth true is a ghost.
struct mover_traits {
    bool underwater = false;
    bool ceiling_crawler = false;
    bool kept_on_map = false;
    bool ghost = false;
};

TEST(EntityMovement, FreeDistanceAgainstCellsAndEdges) {
    struct distance_case {
        const char* what;
        std::vector<collision_cell> cells;
        std::string level_lines;
        std::int32_t l, t;
        box_shape shape;
        mover_traits traits;
        // Directions run clockwise from 0, up, to 7, up-left, so 2 is right and the odd ones are
        // diagonal. A negative `n` goes the opposite way, and `expected` is then still the
        // positive distance. On a diagonal the distance counts along each axis, not along the
        // path.
        std::int32_t dir, n, expected;
    };
    // An 8 x 8 map (2048 fine units a side). The default box is 256 units square.
    const std::vector<collision_cell> floor{{2, 4, bit::top}, {3, 4, bit::top}};
    const std::vector<collision_cell> rising{{3, 3, bit::rising_upper}};    // x + y = 1792
    const std::vector<collision_cell> falling{{1, 3, bit::falling_upper}};  // x - y = -512
    // The fourth value holds the cell flags, where 1 is water. Cell (4, 3) is listed as dry to
    // mark where the water ends on the right, at x = 1024.
    const std::vector<collision_cell> water{
        {2, 3, 0, 1}, {3, 3, 0, 1}, {2, 4, 0, 1}, {1, 3, 0, 1}, {4, 3, 0, 0}};
    // Flag 8 alone, without any collision bit, makes a cell that stops only a ceiling crawler
    // moving up.
    const std::vector<collision_cell> stop{{2, 2, 0, 8}};
    // Two slope cases worked through. The square box at (512, 768) has its bottom right corner at
    // (768, 1024), already on x + y = 1792, so it gets 0; cutting the corner by 64 leaves 64.
    // Going up-left, its top left corner has x + y = 1280 and the face of cell (1, 2) lies on
    // 1024; each unit takes 2 off the sum, so 256 / 2 = 128.
    const distance_case cases[] = {
        {"standing on a floor", floor, "", 512, 768, {}, {}, 4, 8, 0},
        {"nothing to the right of the floor", floor, "", 512, 768, {}, {}, 2, 8, 8},
        {"down-right into the floor", floor, "", 512, 768, {}, {}, 3, 8, 0},
        {"a pixel above the floor", floor, "", 512, 760, {}, {}, 4, 20, 8},
        {"up is the opposite of a negative down", floor, "", 512, 760, {}, {}, 4, -20, 20},
        {"a wall ahead", {{4, 3, bit::left}}, "", 512, 768, {}, {}, 2, 1000, 256},
        {"a ceiling above", {{2, 2, bit::bottom}}, "", 512, 800, {}, {}, 0, 100, 32},
        {"a square corner at the foot of a rising slope", rising, "", 512, 768, {}, {}, 2, 100, 0},
        {"a cut corner climbs onto the rising slope", rising, "", 512, 768, cut8, {}, 2, 100, 64},
        {"a square corner at the foot of a falling slope",
         falling,
         "",
         512,
         768,
         {},
         {},
         6,
         100,
         0},
        {"a cut corner climbs onto the falling slope", falling, "", 512, 768, cut8, {}, 6, 100, 64},
        {"up-left onto a face looking down-right",
         {{1, 2, bit::rising_lower}},
         "",
         512,
         768,
         {},
         {},
         7,
         1000,
         128},
        {"up-right under a face looking down-left",
         {{3, 2, bit::falling_lower}},
         "",
         512,
         768,
         cut8,
         {},
         1,
         1000,
         160},
        // The diagonal term of a diagonal move is halved toward zero: -1 / 2 is 0 and blocks.
        {"a diagonal term of -1 blocks", rising, "", 513, 768, {}, {}, 3, 8, 0},
        {"a diagonal term of -2 is beside the path", rising, "", 514, 768, {}, {}, 3, 8, 8},
        {"an underwater mover keeps to the water", water, "", 512, 768, {}, {true}, 2, 1000, 256},
        {"an underwater mover cannot rise out of it", water, "", 512, 768, {}, {true}, 0, 100, 0},
        {"others leave the water", water, "", 512, 768, {}, {}, 2, 1000, 1000},
        {"a ceiling crawler stops under a stop cell",
         stop,
         "",
         512,
         800,
         {},
         {false, true},
         0,
         100,
         32},
        {"and moving right into it does not", stop, "", 256, 512, {}, {false, true}, 2, 100, 100},
        {"others pass the stop cell", stop, "", 512, 800, {}, {}, 0, 100, 100},
        {"the left edge holds a mover kept on the map",
         {},
         "",
         16,
         512,
         {},
         {false, false, true},
         6,
         100,
         16},
        {"not on a level that wraps across",
         {},
         "    wrap_h\n",
         16,
         512,
         {},
         {false, false, true},
         6,
         100,
         100},
        {"nor a mover that may leave", {}, "", 16, 512, {}, {}, 6, 100, 100},
        {"the right edge", {}, "", 2040 - 256, 512, {}, {false, false, true}, 2, 100, 8},
        {"the top edge", {}, "", 512, 8, {}, {false, false, true}, 0, 100, 8},
        {"the bottom edge", {}, "", 512, 2040 - 256, {}, {false, false, true}, 4, 100, 8},
        {"the bottom edge of a level wrapping down",
         {},
         "    wrap_v\n",
         512,
         2040 - 256,
         {},
         {false, false, true},
         4,
         100,
         100},
        {"up-left meets the nearer edge", {}, "", 16, 40, {}, {false, false, true}, 7, 100, 16},
        // The cell range is clamped, not wrapped: the wall in the last column is not met.
        {"cells beyond the left edge are not read",
         {{7, 2, bit::right}},
         "    wrap_h\n",
         -64,
         512,
         {},
         {},
         6,
         100,
         100},
        {"walls are nothing to a mover passing them",
         {{4, 3, bit::left}},
         "",
         512,
         768,
         {},
         {false, false, false, true},
         2,
         1000,
         1000},
    };
    for (const distance_case& c : cases) {
        SCOPED_TRACE(c.what);
        const current_level level(collision_level(8, 8, c.cells, c.level_lines));
        const auto e = box_at(c.l, c.t, c.shape);
        e->underwater = c.traits.underwater;
        e->ceiling_crawler = c.traits.ceiling_crawler;
        e->kept_on_map = c.traits.kept_on_map;
        e->ghost = c.traits.ghost;
        // Asked before the move, and the position is read only afterwards, so the checks below
        // measure from where the move itself begins.
        EXPECT_EQ(e->free_distance(c.dir, c.n), c.expected);
        const std::int32_t x = e->x(), y = e->y();
        EXPECT_EQ(e->move(c.dir, c.n), c.expected < 0 ? 0 : c.expected);
        // Flipping bit 4 gives the opposite direction, 4 to 0 for instance, which is where a
        // negative distance leads.
        const std::int32_t dir = c.n < 0 ? c.dir ^ 4 : c.dir;
        EXPECT_EQ(e->x(), x + c.expected * direction_dx[static_cast<std::size_t>(dir)]);
        EXPECT_EQ(e->y(), y + c.expected * direction_dy[static_cast<std::size_t>(dir)]);
        EXPECT_EQ(e->previous_x(), x);  // drawn as a slide
    }
}

TEST(EntityMovement, SolidEntitiesBlock) {
    struct solid_case {
        const char* what;
        bool mover_solid, other_solid;
        std::int32_t expected;
    };
    const solid_case cases[] = {
        {"a non-solid mover passes a non-solid entity", false, false, 500},
        {"a non-solid mover stops at a solid one", false, true, 256},
        {"a solid mover stops at any entity", true, false, 256},
        {"two solid ones do not overlap", true, true, 256},
    };
    for (const solid_case& c : cases) {
        SCOPED_TRACE(c.what);
        const current_level level(collision_level(16, 8, {}));
        const auto mover = box_at(512, 768);
        // The mover's right side is at 768 and this one's left side at 1024, hence the 256. They
        // share the rows from 768 to 956, so the mover cannot slip by.
        const auto other = box_at(1024, 700);  // ahead, reaching above and below the mover
        mover->solid = c.mover_solid;
        other->solid = c.other_solid;
        the_game().add_object(mover);
        the_game().add_object(other);
        EXPECT_EQ(mover->move(2, 500), c.expected);
        // Only a mover that was stopped must end clear of the other; one that passed the whole 500
        // ends on top of it, and may.
        EXPECT_FALSE(mover->intersects(*other) && c.expected != 500);
        // Coming down onto it and up from under it meet its top and bottom faces.
        const auto above = box_at(1024, 300, {32, 32, 0, 16});
        above->solid = c.mover_solid;
        EXPECT_EQ(above->free_distance(4, 500), c.expected == 500 ? 500 : 144);
        // The top is at 1100 and the other's bottom at 700 + 256 = 956, again 144 apart.
        const auto below = box_at(1100, 1100);
        below->solid = c.mover_solid;
        EXPECT_EQ(below->free_distance(0, 500), c.expected == 500 ? 500 : 144);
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
    // Each bad direction is logged once, with the value as it was passed, and the box has stayed
    // where it was.
    EXPECT_EQ(log.texts(), (std::vector<std::string>{"Invalid dir: 9", "Invalid dir: -3"}));
    EXPECT_FALSE(e->touches(8));
    EXPECT_FALSE(e->touches_beyond(8, 3));
    // Down and up are valid directions for a plain move, but walking goes sideways, so both walks
    // give 0.
    EXPECT_EQ(e->walk_without_falling(4, 8), 0);
    EXPECT_EQ(e->walk_on_slopes(0, 8), 0);
}

TEST(EntityMovement, NothingMovesWithoutALevel) {
    the_game().end_game();
    the_game().set_current_level(nullptr);
    const auto e = box_at(512, 512);
    EXPECT_EQ(e->free_distance(2, 8), 0);
    EXPECT_EQ(e->move(4, 8), 0);
    EXPECT_FALSE(e->touches(4));
    EXPECT_EQ(e->walk_without_falling(2, 8), 0);
    EXPECT_TRUE(e->is_airborne(false));
    EXPECT_FALSE(e->is_airborne(true));  // it cannot fall either
    // A ghost moves the full distance even here, since it has no obstacles to look up in a level.
    e->ghost = true;
    EXPECT_EQ(e->move(2, 8), 8);
}

}  // namespace
}  // namespace tarvine::corvel
