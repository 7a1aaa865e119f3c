/*
 * Checks how the base entity measures its box, draws, keeps its level flag, streams and queries
 * the world, using box_entity objects whose shape and drawing the tests control. Positions are
 * held in fine units, eight to a pixel: make_box takes pixels, while set_x and set_y take fine
 * units. The flag and world tests act on the single the_game(), which outlives each test, so they
 * first enter a level of their own or load one and unload it afterwards. The stream tests register
 * box_entity before they write or read one.
 */
#include "game/world/entities/entity.hpp"

#include <gtest/gtest.h>

#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "game/gfx/tile_cache.hpp"
#include "game/gfx/tile_files.hpp"
#include "game/level/level_library.hpp"
#include "game/script/list_object.hpp"
#include "game/script/serialization/deserializer.hpp"
#include "game/script/serialization/serializer.hpp"
#include "game/world/entities/game.hpp"
#include "game/world/tests/box_entity.hpp"
#include "tarvine/fs/dir_archive.hpp"
#include "tarvine/testing/log_capture.hpp"
#include "tarvine/testing/temp_dir.hpp"

namespace tarvine::corvel {
namespace {

using testing::box_entity;
using testing::box_shape;
using testing::make_box;

// Each test plays in a level of its own, so flags other tests set do not show.
void enter_fresh_level(const std::string& name) {
    the_game().end_game();
    // Flags are kept under the current level's name, so a name no other test uses starts with none
    // set.
    the_game().set_current_level_name(name);
}

TEST(EntityBox, EdgesInPixelsAndFineUnits) {
    struct box_case {
        std::int32_t fine_x, fine_y;
        box_shape shape;
        std::int32_t left, top, right, bottom;
        std::int32_t column, row;
    };
    const box_case cases[] = {
        {800, 400, {}, 84, 34, 116, 66, 3, 1},
        // Pixel of fine -1 is -1 (floor); its cell is 0 (truncation toward zero).
        {-1, -9, {}, -17, -18, 15, 14, 0, 0},
        {-264, 0, {}, -49, -16, -17, 16, -1, 0},
        // Odd sizes: the offset truncates.
        {80, 80, {7, 5, 0, 16}, 7, 8, 14, 13, 0, 0},
    };
    for (const box_case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.fine_x << "," << c.fine_y);
        const auto e = make_box(0, 0, c.shape);
        e->set_x(c.fine_x);
        e->set_y(c.fine_y);
        EXPECT_EQ(e->left(), c.left);
        EXPECT_EQ(e->top(), c.top);
        EXPECT_EQ(e->right(), c.right);
        EXPECT_EQ(e->bottom(), c.bottom);
        EXPECT_EQ(e->cell_column(), c.column);
        EXPECT_EQ(e->cell_row(), c.row);
        // The halving comes before the scaling: a width of 7 gives 8 * 3 = 24 fine units, not 28.
        // With x at 80 the left edge is 56, pixel 7. The right edge adds the full width to the
        // left one, 56 + 56 = 112 or pixel 14, so the odd pixel is not lost.
        const std::int32_t l = c.fine_x - 8 * (c.shape.width / 2);
        const std::int32_t t = c.fine_y - 8 * (c.shape.height / 2);
        EXPECT_EQ(e->left_fine(), l);
        EXPECT_EQ(e->top_fine(), t);
        EXPECT_EQ(e->right_fine(), l + 8 * c.shape.width);
        EXPECT_EQ(e->bottom_fine(), t + 8 * c.shape.height);
    }
}

TEST(EntityBox, CutCornersLieOnTheirDiagonals) {
    const auto e = make_box(100, 50, {32, 32, 8, 16});  // fine box 672..928 x 272..528
    // The cut of 8 pixels is 64 fine units. A top-left cut is the line where x + y is constant:
    // 1008 here, running from (736, 272) to (672, 336). The other two corners below use x - y
    // instead, 592 and 208, as their cuts slope the other way.
    EXPECT_EQ(e->top_left_diagonal(), 672 + 272 + 64);
    EXPECT_EQ(e->top_right_diagonal(), 928 - 272 - 64);
    EXPECT_EQ(e->bottom_left_diagonal(), 672 - 528 + 64);
}

TEST(EntityBox, DefaultsOfTheBase) {
    const auto e = make_box(0, 0);
    EXPECT_EQ(e->x_offset(), 16);
    EXPECT_EQ(e->y_offset(), 16);
    EXPECT_EQ(e->visual_width(), 32);
    EXPECT_EQ(e->visual_x_offset(), 16);
    EXPECT_EQ(e->visual_y_offset(), 16);
    EXPECT_FALSE(e->is_solid());
    EXPECT_TRUE(e->can_leave());
    EXPECT_TRUE(e->is_persistent());
    EXPECT_FALSE(e->music());
    EXPECT_EQ(e->alignment(), 0);
}

TEST(EntityIntersects, BoxesAndCutCorners) {
    struct overlap_case {
        const char* name;
        std::int32_t bx, by, cutoff;
        bool overlap;
    };
    // A at pixel (100, 100), both 32 x 32 with the same cut-off.
    const overlap_case cases[] = {
        {"side by side, touching", 132, 100, 0, false},
        {"one pixel overlap", 131, 100, 0, true},
        {"one above the other, touching", 100, 132, 0, false},
        {"diagonal, corners overlap", 124, 124, 0, true},
        {"diagonal, only cut corners overlap", 124, 124, 8, false},
        {"diagonal up-right, only cut corners overlap", 124, 76, 8, false},
        {"diagonal, deeper than the cuts", 112, 112, 8, true},
        {"same place", 100, 100, 8, true},
    };
    // With B at (124, 124) the plain boxes share the square 108..116. A's bottom-right cut keeps x
    // + y up to 232 - 8 = 224 and B's top-left cut keeps it from 216 + 8 = 224, so they share just
    // a line, which is no overlap. At (112, 112) B starts from 200, and they do overlap.
    for (const overlap_case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto a = make_box(100, 100, {32, 32, c.cutoff, 16});
        const auto b = make_box(c.bx, c.by, {32, 32, c.cutoff, 16});
        EXPECT_EQ(a->intersects(*b), c.overlap);
        // Asked from both sides, as the answer must not depend on which entity does the asking.
        EXPECT_EQ(b->intersects(*a), c.overlap);
    }
}

TEST(EntityDraw, InterpolatesOrRoundsAndAnchors) {
    struct draw_case {
        std::int32_t previous, current, fraction, expected;
    };
    // Positions are in fine units, results in 1/256 pixel, and the fraction runs from 0 to 256
    // across the tick. Still at 12 is 1.5 pixels, rounded to 2, or 512. Moving from 16 to 0 at 64
    // is a quarter of the way: 12 again, but kept as 384. In the last case 800000 * 32 * 128 is
    // over three thousand million, too much for 32 bits.
    const draw_case cases[] = {
        // Still: the nearest pixel, halves up.
        {12, 12, 0, 512},
        {11, 11, 200, 256},
        {-5, -5, 0, -256},
        // Moving: exact, not rounded.
        {0, 8, 128, 128},
        {0, 8, 256, 256},
        {16, 0, 64, 384},
        // A jump of 100000 pixels within one tick, half-way, without overflowing.
        {0, 800000, 128, 50000 * 256},
    };
    for (const draw_case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.previous << "->" << c.current << " @" << c.fraction);
        const auto e = make_box(0, 0);
        e->set_x(c.previous);
        e->set_y(c.previous);
        // Makes the position set so far the previous one. The sets after it then count as this
        // tick's movement, and equal values as standing still.
        e->sync_previous_position();
        e->set_x(c.current);
        e->set_y(c.current);
        const draw_context context{0, 0, 0, c.fraction};
        EXPECT_EQ(e->interpolated_x(context), c.expected);
        EXPECT_EQ(e->interpolated_y(context), c.expected);
        e->draw(context);
        ASSERT_EQ(e->draws.size(), 1u);
        // The picture is placed by its top-left corner, so the visual offset of 16 pixels, scaled
        // to 1/256 pixel, comes off the interpolated position.
        EXPECT_EQ(e->draws[0].x, c.expected - 16 * 256);
        EXPECT_EQ(e->draws[0].y, c.expected - 16 * 256);
    }
}

TEST(EntityDraw, AFailingDrawIsLoggedAndSwallowed) {
    // The capture has to exist before the draw, or the message would not be among its texts.
    log_capture log;
    const auto e = make_box(0, 0);
    e->fail_draw = true;
    EXPECT_NO_THROW(e->draw({}));
    const auto texts = log.texts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_NE(texts[0].find("Exception in tarvine::corvel::testing::box_entity::draw_subpixel"),
              std::string::npos)
        << texts[0];
    EXPECT_NE(texts[0].find("no picture"), std::string::npos);
}

// A kind that measures its draw offsets from a picture it cannot find.
class unmeasurable final : public box_entity {
public:
    unmeasurable() : box_entity(0, 0) {}
    std::int32_t visual_x_offset() const override { throw std::out_of_range("no such tile"); }
};

TEST(EntityDraw, AFailingMeasureIsLoggedAndSwallowedToo) {
    log_capture log;
    // The throwing override is reached through draw itself, so the offsets have to be measured
    // inside the same guard as the drawing. The message carries the name of the derived class, not
    // of box_entity, though it still speaks of draw_subpixel.
    const boost::intrusive_ptr<unmeasurable> e = new unmeasurable;
    EXPECT_NO_THROW(e->draw({}));
    EXPECT_TRUE(e->draws.empty());
    const auto texts = log.texts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_NE(texts[0].find("unmeasurable::draw_subpixel: no such tile"), std::string::npos)
        << texts[0];
}

TEST(EntityFlag, CreatingSetsTheLevelFlagDeactivatingClearsIt) {
    enter_fresh_level("flags/create");
    // The third argument is the flag's number in the current level; a box made without one, like
    // untied below, has no flag to set or clear.
    const boost::intrusive_ptr<box_entity> e = new box_entity(0, 0, 3);
    EXPECT_TRUE(the_game().test_flag(3));
    EXPECT_TRUE(e->test_level_flag());

    // Dying only leaves the game: the flag keeps its spawn from coming back.
    e->set_active(false);
    EXPECT_TRUE(the_game().test_flag(3));

    // Made active again first, so that the check on active() below shows what deactivate itself
    // does.
    e->set_active(true);
    e->deactivate();
    EXPECT_FALSE(e->active());
    EXPECT_FALSE(the_game().test_flag(3));
    EXPECT_FALSE(e->test_level_flag());

    const auto untied = make_box(0, 0);
    EXPECT_FALSE(untied->test_level_flag());
    untied->deactivate();
    // Clearing flag 3, the level's last, must remove the level's entry as well, and deactivating
    // the untied box must not bring one back.
    EXPECT_FALSE(the_game().level_flags().contains("flags/create"))
        << "the level kept an empty set of flags";
}

TEST(EntityStream, RoundTripsUnderItsRegisteredName) {
    testing::register_box_entity();
    enter_fresh_level("stream/round_trip");
    const boost::intrusive_ptr<box_entity> e = new box_entity(-3, 7, 5);
    // Not a multiple of eight, so a stream that kept whole pixels would lose it. The y position
    // stays as constructed: 7 pixels, read back as 56.
    e->set_x(-21);
    e->tag = 1234;
    // Being inactive is not carried over: the copy read back below is active.
    e->set_active(false);

    serializer out("test");
    out.write_object(e);
    EXPECT_NE(out.bytes().find("box_entity"), std::string::npos);

    // Constructing the box set flag 5. It is cleared here so that a load which set it again would
    // show at the end.
    the_game().set_flag(5, false);
    entity_ref loaded;
    {
        deserializer in(out.bytes(), "test");
        read_entity_reference(in, loaded);
        EXPECT_EQ(in.bytes_left(), 0u);
    }
    const auto* box = dynamic_cast<const box_entity*>(loaded.get());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->x(), -21);
    EXPECT_EQ(box->y(), 56);
    EXPECT_EQ(box->previous_x(), -21);  // a loaded entity does not slide
    EXPECT_EQ(box->previous_y(), 56);
    EXPECT_EQ(box->flag_id(), 5);
    EXPECT_EQ(box->tag, 1234);
    EXPECT_TRUE(box->active());
    // Loading records nothing in the level's flags.
    EXPECT_FALSE(the_game().test_flag(5));
}

TEST(EntityStream, ReferencesAndSetsAcceptOnlyEntities) {
    testing::register_box_entity();
    const auto e = make_box(1, 2);
    const object_ref list(new list_object);

    serializer out("test");
    out.write_object(e).write_object(nullptr);
    out.write_int(3).write_object(e).write_object(nullptr).write_object(e);
    out.write_object(list);
    deserializer in(out.bytes(), "test");

    // Both references start out holding an entity, so the null read into the second shows that it
    // is overwritten rather than left alone.
    entity_ref one = make_box(0, 0);
    entity_ref none = make_box(0, 0);
    read_entity_reference(in, one);
    read_entity_reference(in, none);
    EXPECT_NE(one, nullptr);
    EXPECT_EQ(none, nullptr);

    // Starts with a stranger in it, which must be gone afterwards: reading replaces the contents
    // instead of adding to them. Three entries are read and one stays, and the dropped ones must
    // still be consumed, or the list would not be next in the stream.
    std::vector<entity_ref> set{make_box(9, 9)};
    read_entity_set(in, set);
    // The back-reference is the same entity, kept once; the null reference is dropped, as every
    // user of the set calls into its members.
    EXPECT_EQ(set, (std::vector<entity_ref>{one}));

    entity_ref wrong;
    try {
        read_entity_reference(in, wrong);
        FAIL() << "a list was taken for an entity";
    } catch (const deserializer::error& error) {
        EXPECT_STREQ(error.what(), "deserialized object has incorrect type");
    }
}

TEST(EntityWorld, TouchingObjectsAreTheOverlappingOthers) {
    enter_fresh_level("world/touching");
    const auto me = make_box(100, 100, {32, 32, 8, 16});
    const auto overlapping = make_box(120, 100);
    const auto cut_apart = make_box(124, 124, {32, 32, 8, 16});
    const auto far = make_box(300, 100);
    // The asker is added to the game too, so its absence from the result shows that it leaves
    // itself out.
    for (const auto& e : {me, overlapping, cut_apart, far})
        the_game().add_object(e);
    EXPECT_EQ(me->touching_objects(), (std::vector<entity_ref>{overlapping}));
    // The game outlives this test, so its objects are dropped here and cannot turn up in a later
    // one.
    the_game().end_game();
}

TEST(EntityWorld, InWaterReadsTheCellOfItsPosition) {
    // A 3 x 2 map over a one-tile set, water in cells (0, 0) and (2, 1).
    tarvine::testing::temp_dir dir;
    tileset_file set;
    set.tile_width = 1;
    set.tile_height = 1;
    set.pixels = {0xff000000};
    set.tiles = {{0, {1}, 0}};
    tile_map_file map;
    map.tile_set = "one";
    map.width = 3;
    map.height = 2;
    // Cells go row by row, so the sixth entry, index 1 * 3 + 2, is cell (2, 1).
    for (const std::uint8_t flags : {1, 0, 0, 0, 0, 1})
        map.cells.push_back({{1, 0, 0, 0}, 0, 0, flags, 0});
    tarvine::testing::spill(dir / "tilesets/one.corvel_tileset", write_tileset_file(set));
    tarvine::testing::spill(dir / "maps/pool.corvel_map", write_tile_map_file(map));
    // The names form a chain: level "t/r" is room r of area t, its layer names the map "pool", and
    // that map names the tile set "one".
    tarvine::testing::spill(dir / "areas/t.txt", "room r:\n    layer pool primary\n");
    fs::dir_archive archive(dir.str());
    tile_cache tiles(archive);
    // The loader keeps a reference to tiles, so the cache has to be declared before the library
    // and outlive it.
    level_library library(archive, [&](const std::string& name) { return tiles.tile_map(name); });
    the_game().set_current_level(library.level("t/r"));
    // Stops here if the map did not load, as the water cases below depend on it.
    ASSERT_NE(the_game().primary_map(), nullptr);

    struct water_case {
        std::int32_t fine_x, fine_y;
        bool water;
    };
    // A cell is 32 pixels wide: pixel (70, 40) is in cell (2, 1), which has water, and (40, 10) in
    // cell (1, 0), which has none. Pixel 200 would be column 6 of a map three wide, and outside
    // the map there is no water.
    const water_case cases[] = {
        {0, 0, true},
        {-1, 8, true},  // pixel -1 is in cell 0: the division truncates
        {8 * 40, 8 * 10, false},
        {8 * 70, 8 * 40, true},
        {8 * -40, 0, false},  // cell -1, outside the map
        {8 * 200, 8 * 40, false},
    };
    for (const water_case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.fine_x << "," << c.fine_y);
        const auto e = make_box(0, 0);
        e->set_x(c.fine_x);
        e->set_y(c.fine_y);
        EXPECT_EQ(e->in_water(), c.water);
    }
    // The level comes from a library local to this test, so the game lets go of it before the
    // library is destroyed. Without a level the query must answer false rather than fail.
    the_game().set_current_level(nullptr);
    EXPECT_FALSE(make_box(0, 0)->in_water());
}

}  // namespace
}  // namespace tarvine::corvel
