/*
 * Checks a creature's damage colours, deaths, radiance, saved form, drawing and gibs through
 * test_creature, whose public fields stand in for what a real kind decides: whether it is dead,
 * which side it is on, which way it faces. Hits it takes and deaths it runs are recorded in it,
 * while particles, bubbles and sounds are read back from the program's single game. Because that
 * game is shared, the base fixture empties it around each test, and tests that loop over rows with
 * side effects on it call the same reset between rows. The sprite tests add a small tile set with
 * known opaque pixels, so that coverage, drawing and gib positions can be worked out by hand.
 */
#include "game/world/creatures/creature.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "game/gfx/tests/canvas_picture.hpp"
#include "game/gfx/tile_draw_flags.hpp"
#include "game/gfx/tile_files.hpp"
#include "game/script/serialization/deserializer.hpp"
#include "game/script/serialization/object_stream.hpp"
#include "game/script/serialization/serializer.hpp"
#include "game/script/value.hpp"
#include "game/sound/sound.hpp"
#include "game/ui/tests/demo_data.hpp"
#include "game/world/effects/bubble.hpp"
#include "game/world/effects/particle.hpp"
#include "game/world/entities/game.hpp"
#include "game/world/tests/cell_level.hpp"
#include "game/world/tests/test_creature.hpp"
#include "tarvine/fs/compound_archive.hpp"
#include "tarvine/testing/picture.hpp"
#include "tarvine/testing/temp_dir.hpp"

namespace tarvine::corvel {
namespace {

using testing::hit;
using testing::test_creature;
using creature_ref = boost::intrusive_ptr<test_creature>;

// The extremes test that fourfold timers, doubled glow opacity and negative clamping hold without
// overflow.
constexpr std::int32_t int_max = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t int_min = std::numeric_limits<std::int32_t>::min();

// Lets the tables hold numbers that name no damage type, such as -1, 12 or 1000, since creatures
// have to cope with those too.
damage_type type_of(std::int32_t n) {
    return static_cast<damage_type>(n);
}

// A particle reduced to what the tests compare: the position in whole pixels, the speed just as
// the particle holds it.
struct made_particle {
    std::string type;
    std::int32_t x, y, dx, dy;
    // Compared by address only; it does not keep the entity alive, so a test holds its own
    // creature_ref while it looks at this.
    const entity* reference;
};

// The particles added to the game, in order.
std::vector<made_particle> particles_made() {
    std::vector<made_particle> made;
    // The cast passes over everything that is not a particle, so creatures and bubbles in the game
    // do not disturb the counts.
    for (const entity_ref& e : the_game().objects())
        if (const auto* p = dynamic_cast<const particle*>(e.get()))
            made.push_back({p->type().name, fine_to_pixel(p->x()), fine_to_pixel(p->y()), p->dx(),
                            p->dy(), p->reference().get()});
    return made;
}

// The creatures of a test live in the program's game, which every test leaves empty and without
// a level.
class CreatureWorld : public ::testing::Test {
protected:
    // Resetting before as well as after protects a test from whatever an earlier one outside this
    // fixture left in the game.
    void SetUp() override { reset(); }
    void TearDown() override { reset(); }
    // Static and free of fixture state, so a test can also call it between the rows of a table.
    static void reset() {
        the_game().end_game();
        the_game().set_current_level(nullptr);
        // Burning depends on the frame number, so a frame left over from another test could add
        // hits.
        the_game().set_frame(0);
    }
};

// A tile set of the test's own in the program's archive, "quadrant", of 16 × 16 tiles: tile 0
// has its top-left 8 × 8 pixels opaque, with pixel (15, 15) just opaque enough (opacity 128)
// and (14, 15) just not (127); tile 1 is opaque all over. The particles come from the demo data.
class CreatureSprites : public CreatureWorld {
protected:
    // Runs once for the whole suite, before its first test: the tile set has to be on disk and its
    // directory in the archive before a layer names it.
    static void SetUpTestSuite() {
        data_ = new tarvine::testing::temp_dir;
        tileset_file set;
        set.tile_width = 16;
        set.tile_height = 16;
        // Starts tile 0 fully transparent: the top byte of a pixel is its transparency, not its
        // opacity, so 0xff shows nothing and 0x00 is solid.
        set.pixels.assign(16 * 16, 0xff000000);
        for (std::int32_t y = 0; y < 8; ++y)
            for (std::int32_t x = 0; x < 8; ++x)
                set.pixels[static_cast<std::size_t>(y * 16 + x)] = 0x0040c080;
        // Transparency 0x7f is 127 and leaves opacity 255 - 127 = 128; the 0x80 beside it leaves
        // 127. The two pixels lie on either side of the limit for counting as opaque.
        set.pixels[15 * 16 + 15] = 0x7f2060ff;
        set.pixels[15 * 16 + 14] = 0x802060ff;
        // Tile 1 follows directly after the 256 pixels of tile 0 and has top byte 0 throughout.
        set.pixels.insert(set.pixels.end(), 16 * 16, 0x00c0c0c0);
        set.tiles = {{0, {1}, 0}, {1, {2}, 0}};
        tarvine::testing::spill(*data_ / "tilesets/quadrant.corvel_tileset",
                                write_tileset_file(set));
        fs::global_compound_archive().add_dir_archive(data_->str());
        testing::mount_demo_data();
    }
    static void TearDownTestSuite() {
        delete data_;
        data_ = nullptr;
    }

    // A layer of tile 0, whose off-centre opaque corner makes mirroring and shifting visible. The
    // flags are the layer's own, apart from the way the creature faces.
    static appearance_layer layer(std::int32_t offset_x = 0, std::int32_t offset_y = 0,
                                  std::int32_t flags = 0, bool takes_effects = true) {
        return {appearance("quadrant", 0, flags), offset_x, offset_y, 0, takes_effects};
    }
    // A layer of tile 1, for tests that need whole 16 × 16 blocks covered with no gaps.
    static appearance_layer solid(std::int32_t offset_x = 0, std::int32_t offset_y = 0) {
        return {appearance("quadrant", 1, 0), offset_x, offset_y, 0, true};
    }

private:
    // A pointer, so that the directory's life follows the suite's set-up and tear-down rather than
    // the program's static order.
    static tarvine::testing::temp_dir* data_;
};

tarvine::testing::temp_dir* CreatureSprites::data_ = nullptr;

// Four ticks a point turns 3 points into 12 ticks. The objects stay empty because these types
// neither spray blood nor release a bubble, and a bleeding creature stays active whatever the
// amount.
TEST_F(CreatureWorld, BleedingShowsTheTypesColourForFourTicksAPoint) {
    struct row {
        std::int32_t type, amount, timer;
    };
    const row rows[] = {
        {0, 3, 12},             // cold
        {1, 3, 12},             // electrical
        {2, 1, 4},              // light
        {5, 2, 8},              // acid
        {6, 5, 20},             // fire
        {7, 1, 4},              // dark
        {8, 1, 4},              // gas
        {-1, 2, 8},             // an unknown word
        {6, int_max, int_max},  // a timer that cannot grow further stops at the largest
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.type);
        const creature_ref c = new test_creature(100, 100);
        c->bleed(type_of(r.type), r.amount);
        EXPECT_EQ(c->effect_type(), type_of(r.type));
        EXPECT_EQ(c->effect_timer(), r.timer);
        EXPECT_TRUE(c->active());
        EXPECT_TRUE(the_game().objects().empty());
    }
}

// Each creature starts with 7 ticks of dark, so that even a colour reset to zero would show. The
// types include 3 and 4, whose hits add objects instead of a colour, and int_min, which would
// overflow when multiplied by four.
TEST_F(CreatureWorld, NoAmountIsNoHit) {
    // Neither healing nor a colour whose timer would never run out.
    for (const std::int32_t type : {0, 1, 3, 4, 6, -1})
        for (const std::int32_t amount : {0, -1, int_min}) {
            SCOPED_TRACE(::testing::Message() << type << " " << amount);
            const creature_ref c = new test_creature(100, 100);
            c->set_effect(damage_type::dark, 7);
            c->bleed(type_of(type), amount);
            EXPECT_EQ(c->effect_type(), damage_type::dark);
            EXPECT_EQ(c->effect_timer(), 7);
            EXPECT_TRUE(the_game().objects().empty());
        }
}

// Three points give 12 ticks, one spent by each update. The extra update after the loop proves
// that the timer stops at 0; the type stays behind, so it means nothing without a running timer.
TEST_F(CreatureWorld, TheColourRunsOutAndTheCreatureLivesOn) {
    const creature_ref c = new test_creature(100, 100);
    c->bleed(damage_type::electrical, 3);
    for (std::int32_t tick = 12; tick > 0; --tick) {
        EXPECT_EQ(c->effect_timer(), tick);
        c->update();
    }
    c->update();
    EXPECT_EQ(c->effect_timer(), 0);
    EXPECT_EQ(c->effect_type(), damage_type::electrical);
    EXPECT_TRUE(c->active());
    EXPECT_EQ(c->deaths, 0);
    // A timer is never negative, whoever sets it.
    c->set_effect(damage_type::fire, -5);
    EXPECT_EQ(c->effect_timer(), 0);
}

TEST_F(CreatureWorld, SlowDeathsShowTheirColourBeforeTheEnd) {
    for (const damage_type type : {damage_type::cold, damage_type::light, damage_type::acid,
                                   damage_type::fire, damage_type::dark, damage_type::gas}) {
        SCOPED_TRACE(static_cast<std::int32_t>(type));
        // 32 × 16 is too small to shatter audibly.
        const creature_ref c = new test_creature(100, 100, 32, 16);
        // die does not make a creature dead: its kind decides that through is_dead. When the timer
        // runs out, the death effect follows only if the creature is dead by then.
        c->dead = true;
        c->die(type);
        EXPECT_EQ(c->effect_type(), type);
        EXPECT_EQ(c->effect_timer(), creature::death_ticks);
        // Starting at 1 makes 31 updates, which bring the timer from 32 down to 1. The creature
        // must still be in the game then; the 32nd update ends it and runs on_death once.
        for (std::int32_t tick = 1; tick < creature::death_ticks; ++tick)
            c->update();
        EXPECT_TRUE(c->active());
        EXPECT_EQ(c->deaths, 0);
        c->update();
        EXPECT_FALSE(c->active());
        EXPECT_EQ(c->deaths, 1);
        EXPECT_EQ(c->effect_timer(), 0);
    }
}

// These types start no timer, so the creature is inactive and on_death has run by the time die
// returns, without an update.
TEST_F(CreatureWorld, OtherDeathsAreImmediate) {
    // Types outside the table, an unknown word's -1 among them, die the plain way too.
    for (const std::int32_t type : {1, 3, 4, -1, 9, 1000, int_min}) {
        SCOPED_TRACE(type);
        const creature_ref c = new test_creature(100, 100);
        c->dead = true;
        c->die(type_of(type));
        EXPECT_FALSE(c->active());
        EXPECT_EQ(c->deaths, 1);
        EXPECT_EQ(c->effect_timer(), 0);
        // A second killing hit finds nothing left to kill.
        c->die(type_of(type));
        // Fire would normally start a 32-tick colour. On a creature that has already left the game
        // it must not, or the timer would later bring a second death.
        c->die(damage_type::fire);
        EXPECT_EQ(c->deaths, 1);
        EXPECT_EQ(c->effect_timer(), 0);
    }
}

// dead stays false here, so 40 updates, more than the 32 of a timed death, use up the colour and
// nothing else happens.
TEST_F(CreatureWorld, ASlowDeathOfACreatureThatLivesIsOnlyAColour) {
    const creature_ref c = new test_creature(100, 100);
    c->die(damage_type::fire);
    for (std::int32_t tick = 0; tick < 40; ++tick)
        c->update();
    EXPECT_TRUE(c->active());
    EXPECT_EQ(c->deaths, 0);
    EXPECT_EQ(c->effect_timer(), 0);
}

TEST_F(CreatureWorld, RadianceLastsItsChargeAndBurnsTheOtherSide) {
    const creature_ref c = new test_creature(100, 100);
    c->set_radiance(10);
    for (std::int32_t tick = 10; tick > 0; --tick) {
        EXPECT_EQ(c->radiance(), tick);
        c->update();
    }
    c->update();
    EXPECT_EQ(c->radiance(), 0);

    struct row {
        std::int32_t mine, theirs;
        bool burned;
    };
    // Equal sides spare each other only when they are not 0: 1 against 1 is spared, yet 0 against
    // 0 burns. Side 0 therefore counts as friend to nobody, itself included.
    const row rows[] = {{1, 2, true}, {1, 1, false}, {0, 1, true}, {0, 0, true}, {2, 0, true}};
    for (const row& r : rows) {
        SCOPED_TRACE(::testing::Message() << r.mine << " against " << r.theirs);
        // Without this the creatures of earlier rows would still be in the game and within reach
        // of the glow.
        CreatureWorld::reset();
        const creature_ref glowing = new test_creature(100, 100);
        // Boxes are 32 pixels wide by default, so the glowing one spans x 84 to 115 and this one
        // 104 to 135: they overlap. The one at 200 begins at 184 and is out of reach.
        const creature_ref touching = new test_creature(120, 100);
        const creature_ref apart = new test_creature(200, 100);
        glowing->side = r.mine;
        touching->side = r.theirs;
        apart->side = r.theirs;
        for (const auto& e : {glowing, touching, apart})
            the_game().add_object(e);
        glowing->set_radiance(5);
        // Only every eighth frame burns.
        the_game().set_frame(7);
        glowing->update();
        EXPECT_TRUE(touching->hits.empty());
        // 16 is a multiple of eight and 7 is not, so of the two updates only this one burns.
        the_game().set_frame(16);
        glowing->update();
        const std::vector<hit> burns{{2, damage_type::fire}};
        EXPECT_EQ(touching->hits, r.burned ? burns : std::vector<hit>{});
        EXPECT_TRUE(apart->hits.empty());
        EXPECT_TRUE(glowing->hits.empty());
        // The charge falls by one with every update, whether or not that frame burned anything: 5
        // less two updates is 3.
        EXPECT_EQ(glowing->radiance(), 3);
    }
}

TEST_F(CreatureWorld, ScriptsReadAndSetTheRadianceNeverBelowZero) {
    const creature_ref c = new test_creature(100, 100);
    const qstring radiance("radiance");
    c->set_attribute(radiance, value(7));
    EXPECT_EQ(c->radiance(), 7);
    EXPECT_EQ(c->call_method(radiance, {}).to_int(), 7);
    // A negative charge would never run out and glow with a negative opacity.
    c->set_attribute(radiance, value(-5));
    EXPECT_EQ(c->radiance(), 0);
    c->set_radiance(int_min);
    EXPECT_EQ(c->radiance(), 0);
    c->update();
    EXPECT_EQ(c->radiance(), 0);
    // Every other name is the entity's.
    c->set_attribute(qstring("x"), value(40));
    EXPECT_EQ(c->call_method(qstring("x"), {}).to_int(), 40);
    // Scripts give whole pixels while x() counts eighths of a pixel, so 40 becomes 40 × 8 = 320.
    EXPECT_EQ(c->x(), 320);
}

TEST_F(CreatureWorld, FireCellsBurnTheFeetEveryEighthFrame) {
    testing::enter_cell_level({"...", ".*.", "..."});
    // A 32 × 32 creature: its feet are 16 pixels below the hot spot.
    struct row {
        const char* what;
        std::int32_t x, y;
        bool burning;
    };
    // The burning cell spans pixels 32 to 63 both ways. The box's lowest pixel row is y + 15, so y
    // 17 puts it on 32 and y 48 on 63, while 16 and 49 miss by one row. Sideways only the hot
    // spot's column counts: at x 31 half the box overlaps the cell and still does not burn.
    const row rows[] = {
        {"standing in the fire", 48, 40, true},
        {"feet on the cell's top row", 40, 17, true},
        {"feet just above the cell", 40, 16, false},
        {"feet on the cell's bottom row", 63, 48, true},
        {"feet below the cell", 40, 49, false},
        {"hot spot left of the cell", 31, 40, false},
        {"hot spot right of the cell", 64, 40, false},
        {"below the map", 48, 200, false},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        const creature_ref c = new test_creature(r.x, r.y);
        EXPECT_EQ(c->in_fire_cell(), r.burning);
        the_game().set_frame(9);
        c->update();
        EXPECT_TRUE(c->hits.empty());
        // The cell burns on multiples of eight, like radiance, but for 4 points instead of 2.
        // Frame 9 above must leave the creature alone.
        the_game().set_frame(24);
        c->update();
        const std::vector<hit> burns{{4, damage_type::fire}};
        EXPECT_EQ(c->hits, r.burning ? burns : std::vector<hit>{});
        // The dead burn no more.
        c->dead = true;
        c->hits.clear();
        // The frame is still 24, one that burns, so only being dead can explain the missing hit.
        c->update();
        EXPECT_TRUE(c->hits.empty());
    }
    the_game().set_current_level(nullptr);
    // With no current level there are no cells to ask, and the answer must be false rather than a
    // failure.
    EXPECT_FALSE(test_creature(48, 40).in_fire_cell());
}

TEST_F(CreatureWorld, SavedFormRoundTripsAndOlderStreamsLackFields) {
    // The reader has to know the class before it can build a test_creature from the stream.
    testing::register_test_creature();
    const creature_ref c = new test_creature(-3, 7);
    c->set_effect(damage_type::acid, 21);
    c->set_radiance(9);
    serializer out("test");
    out.write_object(c);

    struct row {
        std::int32_t version;
        damage_type type;
        std::int32_t timer, radiance;
    };
    // The same bytes are read as each version. Reading as 12 finds all the fields, 11 stops before
    // the radiance, and 5 leaves all three at the constructor's cold, 0 and 0. The fields left
    // unread do no harm because they are the last in the stream.
    const row rows[] = {
        {20, damage_type::acid, 21, 9}, {12, damage_type::acid, 21, 9},
        {11, damage_type::acid, 21, 0}, {6, damage_type::acid, 21, 0},
        {5, damage_type::cold, 0, 0},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.version);
        deserializer in(out.bytes(), "test");
        in.version = r.version;
        entity_ref loaded;
        read_entity_reference(in, loaded);
        const auto* back = dynamic_cast<const test_creature*>(loaded.get());
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->x(), -24);
        EXPECT_EQ(back->y(), 56);
        EXPECT_EQ(back->effect_type(), r.type);
        EXPECT_EQ(back->effect_timer(), r.timer);
        EXPECT_EQ(back->radiance(), r.radiance);
    }
}

// The timer and the charge count down to 0; the game never holds either below it, and a saved
// creature with one there is refused rather than changed.
TEST_F(CreatureWorld, SavedNegativeTimersAndChargesAreRefused) {
    testing::register_test_creature();
    const creature_ref c = new test_creature(0, 0);
    c->set_effect(damage_type::fire, 21);
    c->set_radiance(9);
    serializer out("test");
    out.write_object(c);
    // The creature's fields close the stream: put a negative timer or charge in their place.
    std::string saved_tail;
    // The order in which a creature writes its fields: type (6 is fire), timer, then charge.
    for (const std::int64_t v : {6, 21, 9})
        object_stream::append_signed(saved_tail, v);
    const std::string bytes = out.bytes();
    // Guards the method of this test: should a field ever be written after these, replacing the
    // tail would damage something else.
    ASSERT_TRUE(bytes.ends_with(saved_tail));
    const struct {
        std::int64_t timer, charge;
        const char* refusal;
    } cases[] = {
        {-40, 9, "creature effect timer out of range"},
        {21, -3, "creature radiance out of range"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.refusal);
        std::string tail;
        for (const std::int64_t v : {std::int64_t{6}, c.timer, c.charge})
            object_stream::append_signed(tail, v);
        std::string damaged = bytes;
        // Cuts off the old tail by its own length and puts the new one in, so the two need not be
        // equally long.
        damaged.replace(damaged.size() - saved_tail.size(), saved_tail.size(), tail);
        deserializer in(damaged, "test");
        entity_ref loaded;
        // Caught by hand so that the message can be compared too: it tells which field was
        // refused, where the mere fact of an error would not.
        try {
            read_entity_reference(in, loaded);
            ADD_FAILURE() << "loaded";
        } catch (const deserializer::error& e) {
            EXPECT_STREQ(e.what(), c.refusal);
        }
    }
}

TEST_F(CreatureSprites, CoversThePointsOfOpaquePixels) {
    // A 32 × 32 creature at pixel (100, 100): its box starts at (84, 84).
    struct row {
        const char* what;
        std::vector<appearance_layer> layers;
        bool right;
        std::int32_t x, y;
        bool covered;
    };
    // Tile 0 at the box's corner is opaque over pixels 84 to 91 and at (99, 99), its pixel (15,
    // 15). Mirroring the layer turns it within its own 16 pixels, moving 84 to 99 and the block to
    // 92 to 99. Facing left turns the whole 32-pixel box instead, moving 84 to 115.
    const row rows[] = {
        {"top-left pixel", {layer()}, true, 84, 84, true},
        {"last opaque pixel", {layer()}, true, 91, 91, true},
        {"right of the opaque part", {layer()}, true, 92, 84, false},
        {"below the opaque part", {layer()}, true, 84, 92, false},
        {"opacity 128", {layer()}, true, 99, 99, true},
        {"opacity 127", {layer()}, true, 98, 99, false},
        {"left of the tile", {layer()}, true, 83, 84, false},
        {"right of the tile", {layer()}, true, 100, 84, false},
        {"shifted layer", {layer(4, 2)}, true, 88, 86, true},
        {"shifted layer's old place", {layer(4, 2)}, true, 84, 84, false},
        {"mirrored layer", {layer(0, 0, tile_mirror_x)}, true, 92, 84, true},
        {"mirrored layer's left", {layer(0, 0, tile_mirror_x)}, true, 84, 84, false},
        {"upside-down layer", {layer(0, 0, tile_mirror_y)}, true, 84, 92, true},
        {"upside-down layer's top", {layer(0, 0, tile_mirror_y)}, true, 84, 84, false},
        {"facing left", {layer()}, false, 115, 84, true},
        {"facing left, left edge", {layer()}, false, 84, 84, false},
        {"second layer", {layer(16, 16), layer()}, true, 84, 84, true},
        {"no layers", {}, true, 84, 84, false},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        test_creature c(100, 100, 32, 32, r.layers);
        c.right = r.right;
        EXPECT_EQ(c.covers_point(r.x, r.y), r.covered);
    }
}

// What one layer draw should be: the sprite with exactly these flags, moved by (dx, dy) pixels.
struct expected_draw {
    // The offset is counted from where the layer lies when the creature faces right, not from the
    // creature's draw position.
    std::int32_t dx, dy, flags;
    std::uint32_t opacity;
};

TEST_F(CreatureSprites, LayersShowTheDamageColourAndTheGlow) {
    constexpr std::int32_t half_bright = tile_half_bright;
    // The glow is a second draw of the same sprite in colour mode 6, at half brightness and
    // shifted by 16 pixels up and left. Its opacity is twice the charge, 40 giving 80, and stops
    // at 255 even for int_max.
    constexpr std::int32_t glow = 6 | half_bright;
    struct row {
        const char* what;
        std::int32_t type, timer, radiance;
        bool takes_effects, right;
        std::vector<expected_draw> draws;
    };
    // The layer's own flags: colour mode 1 at half brightness; a damage colour replaces the mode.
    const row rows[] = {
        {"no effect", 6, 0, 0, true, true, {{0, 0, 1 | half_bright, 255}}},
        {"cold", 0, 5, 0, true, true, {{0, 0, 1 | half_bright, 255}}},
        {"electrical", 1, 5, 0, true, true, {{0, 0, 7 | half_bright, 255}}},
        {"light", 2, 5, 0, true, true, {{0, 0, 4 | half_bright, 255}}},
        {"physical", 3, 5, 0, true, true, {{0, 0, 1 | half_bright, 255}}},
        {"drowning", 4, 5, 0, true, true, {{0, 0, 1 | half_bright, 255}}},
        {"acid", 5, 5, 0, true, true, {{0, 0, 3 | half_bright, 255}}},
        {"fire", 6, 5, 0, true, true, {{0, 0, 2 | half_bright, 255}}},
        {"dark", 7, 5, 0, true, true, {{0, 0, 5 | half_bright, 255}}},
        {"gas", 8, 5, 0, true, true, {{0, 0, 3 | half_bright, 255}}},
        {"unknown", -1, 5, 0, true, true, {{0, 0, 1 | half_bright, 255}}},
        {"untouched layer", 6, 5, 40, false, true, {{0, 0, 1 | half_bright, 255}}},
        {"glowing", 6, 0, 40, true, true, {{0, 0, 1 | half_bright, 255}, {-16, -16, glow, 80}}},
        {"glowing fully",
         6,
         0,
         int_max,
         true,
         true,
         {{0, 0, 1 | half_bright, 255}, {-16, -16, glow, 255}}},
        // At 30 + (visual width 32 - tile width 16 - offset 4) = 42, 8 right of the unmirrored.
        {"facing left", 6, 5, 0, true, false, {{8, 0, 2 | half_bright | tile_mirror_x, 255}}},
    };
    const appearance sprite("quadrant", 0, 1 | half_bright);
    const draw_context context{-50 * 256, -60 * 256, 0, 0};
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        // Only the effects column differs in the layer itself: with it false, neither the fire
        // colour nor a charge of 40 may change the picture.
        test_creature c(100, 100, 32, 32, {{sprite, 4, 2, 0, r.takes_effects}});
        c.right = r.right;
        c.set_effect(type_of(r.type), r.timer);
        c.set_radiance(r.radiance);
        tarvine::testing::canvas_target drawn;
        c.draw_subpixel(context, 30 * 256, 40 * 256);
        // Drawing goes to the target made last, so the creature must be drawn before this one
        // exists and the expected sprites after.
        tarvine::testing::canvas_target expected;
        // The sprite's own flags are stripped so that the row's flags are the whole truth. The
        // base of (34, 42) is the draw position (30, 40) plus the layer's offset (4, 2), in 256ths
        // of a pixel.
        for (const expected_draw& d : r.draws)
            context.draw(sprite.with_flags(0), (34 + d.dx) * 256, (42 + d.dy) * 256, 0, d.flags,
                         d.opacity);
        EXPECT_EQ(tarvine::testing::first_difference(drawn.bitmap(), expected.bitmap()), "");
    }
}

// The box is as wide as the tile, so turning the creature leaves the layer in place and the two
// mirrorings cancel.
TEST_F(CreatureSprites, AMirroredLayerTurnsWithTheCreature) {
    // Drawn facing left, a layer mirrored of its own looks as the plain sprite does facing right.
    const draw_context context{};
    test_creature plain(100, 100, 16, 16, {layer()});
    test_creature mirrored(100, 100, 16, 16, {layer(0, 0, tile_mirror_x)});
    mirrored.right = false;
    tarvine::testing::canvas_target first;
    plain.draw_subpixel(context, 20 * 256, 20 * 256);
    tarvine::testing::canvas_target second;
    mirrored.draw_subpixel(context, 20 * 256, 20 * 256);
    EXPECT_EQ(tarvine::testing::first_difference(second.bitmap(), first.bitmap()), "");
    // Two blank canvases would also be equal; this makes sure that something was drawn.
    EXPECT_NE(first.bitmap().pixel({20, 20}) & 0xffffff, 0u);
}

TEST_F(CreatureSprites, APhysicalHitThrowsBloodAndDrowningABubble) {
    const creature_ref c = new test_creature(100, 60, 16, 16, {solid()});
    c->set_x(c->x() + 5);  // within pixel 100
    c->bleed(damage_type::physical, 3);
    struct drop {
        std::int32_t dx, dy;
    };
    // Drops are listed in the order they are made: left, right, down, up, then the diagonals. A
    // diagonal of 24 each way is a speed of about 34, close to the straight 32.
    const drop drops[] = {{-32, 0},   {32, 0},   {0, 32},   {0, -32},
                          {-24, -24}, {24, -24}, {-24, 24}, {24, 24}};
    const auto blood = particles_made();
    ASSERT_EQ(blood.size(), std::size(drops));
    for (std::size_t i = 0; i < blood.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(blood[i].type, "blood");
        EXPECT_EQ(blood[i].x, 100);
        EXPECT_EQ(blood[i].y, 60);
        EXPECT_EQ(blood[i].dx, drops[i].dx);
        EXPECT_EQ(blood[i].dy, drops[i].dy);
        // Blood names no creature as its source, whereas gibs refer to the one they came from.
        EXPECT_EQ(blood[i].reference, nullptr);
    }
    EXPECT_EQ(c->effect_timer(), 0);

    // Clears the eight drops, so that the bubble is the only object in the game.
    CreatureWorld::reset();
    c->bleed(damage_type::drowning, 1);
    ASSERT_EQ(the_game().objects().size(), 1u);
    const auto* bubble = dynamic_cast<const Bubble*>(the_game().objects().front().get());
    ASSERT_NE(bubble, nullptr);
    EXPECT_EQ(fine_to_pixel(bubble->x()), 100);
    EXPECT_EQ(fine_to_pixel(bubble->y()), 60);
    EXPECT_EQ(bubble->flag_id(), -1);
    EXPECT_EQ(c->effect_timer(), 0);
}

TEST_F(CreatureSprites, EachDeathLeavesItsGibs) {
    struct row {
        std::int32_t type;
        bool green;
        const char* gib;
        std::int32_t scale;
        bool timed;
    };
    // The scale falls with the kind of death: 2 for the immediate ones, 1 for light, acid, dark
    // and gas, 0 for shards and ash, which only drift at random. green_blood matters just where
    // the plain "gib" would be used; acid leaves "acid_gib" even from a creature without green
    // blood.
    const row rows[] = {
        {0, false, "frozen_shard", 0, true}, {1, false, "gib", 2, false},
        {1, true, "acid_gib", 2, false},     {2, false, "white_gib", 1, true},
        {3, false, "gib", 2, false},         {3, true, "acid_gib", 2, false},
        {4, false, "gib", 2, false},         {5, false, "acid_gib", 1, true},
        {6, false, "ash", 0, true},          {7, false, "black_gib", 1, true},
        {8, true, "acid_gib", 1, true},      {-1, false, "gib", 2, false},
        {12, true, "acid_gib", 2, false},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(::testing::Message() << r.type << (r.green ? " green" : ""));
        CreatureWorld::reset();
        // One 16 × 16 block of picture at the top-left of a 32 × 32 box from (84, 84).
        const creature_ref c = new test_creature(100, 100, 32, 32, {solid()});
        c->dead = true;
        c->green = r.green;
        c->die(type_of(r.type));
        // Looks for particles before each update, so gibs appearing on any tick but the last fail
        // the test.
        for (std::int32_t tick = 0; r.timed && tick < creature::death_ticks; ++tick) {
            EXPECT_TRUE(particles_made().empty());
            c->update();
        }
        EXPECT_FALSE(c->active());
        EXPECT_EQ(c->deaths, 1);
        const auto gibs = particles_made();
        ASSERT_EQ(gibs.size(), 1u);
        const made_particle& gib = gibs.front();
        EXPECT_EQ(gib.type, r.gib);
        // The creature has left the game by now, but c still holds it, so the address is valid to
        // compare.
        EXPECT_EQ(gib.reference, c.get());
        EXPECT_GE(gib.x, 84);
        EXPECT_LT(gib.x, 100);
        EXPECT_GE(gib.y, 84);
        EXPECT_LT(gib.y, 100);
        // A random part of -16 to 15, and the scaled way out from the hot spot.
        const std::int32_t random_dx = gib.dx - r.scale * (gib.x - 100);
        // With scale 2 and a gib at y 90, the way out is 2 × (90 - 100) = -20, so dy may lie from
        // -36 to -5. Taking the -20 off leaves only the random part.
        const std::int32_t random_dy = gib.dy - r.scale * (gib.y - 100);
        EXPECT_GE(random_dx, -16);
        EXPECT_LT(random_dx, 16);
        EXPECT_GE(random_dy, -16);
        EXPECT_LT(random_dy, 16);
    }
}

TEST_F(CreatureSprites, AFrozenCreatureShattersWhateverItsSize) {
    // Only the large one breaks with a sound, which the game's listener hears (the closed device
    // keeps it silent here).
    const struct {
        std::int32_t size;
        std::vector<std::string> heard;
    } cases[] = {{16, {}}, {64, {"window"}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        CreatureWorld::reset();
        std::vector<std::string> heard;
        // The listener writes to a vector local to this row, so it must be removed again before
        // the row ends.
        the_game().set_sound_listener(
            [&](const Sound& sound, std::int32_t, std::int32_t) { heard.push_back(sound.name()); });
        const creature_ref frozen = new test_creature(100, 100, c.size, c.size, {solid()});
        frozen->dead = true;
        frozen->die(damage_type::cold);
        for (std::int32_t tick = 0; tick < creature::death_ticks; ++tick)
            frozen->update();
        the_game().set_sound_listener(nullptr);
        const auto shards = particles_made();
        // Both sizes carry the same single 16 × 16 tile in the box's corner, so one shard is right
        // for each; only the sound depends on the size of the box.
        ASSERT_EQ(shards.size(), 1u);
        EXPECT_EQ(shards.front().type, "frozen_shard");
        EXPECT_EQ(heard, c.heard);
    }
}

TEST_F(CreatureSprites, GibsComeFromTheCoveredBlocks) {
    // A 32 × 32 box from (84, 84), in blocks of 16, then 8, then 4 pixels.
    struct area {
        // The far edges x1 and y1 lie just outside the area, as the strict comparisons below
        // expect.
        std::int32_t x0, y0, x1, y1;
    };
    struct row {
        const char* what;
        std::vector<appearance_layer> layers;
        bool right;
        std::vector<area> gibs;  // where each gib lies, in order
    };
    // Blocks go left to right, then down, and a block is split only when some corner is uncovered.
    // In "a quarter" the 16-block has two bare corners and splits; its top-left 8-block is whole,
    // while the bottom-right one holds only pixel (99, 99) and still fails at 4 × 4. Facing left
    // moves the tile from x 100 to 84.
    const row rows[] = {
        {"covered all over",
         {solid(), solid(16, 0), solid(0, 16), solid(16, 16)},
         true,
         {{84, 84, 100, 100}, {100, 84, 116, 100}, {84, 100, 100, 116}, {100, 100, 116, 116}}},
        {"one block", {solid(16, 16)}, true, {{100, 100, 116, 116}}},
        {"one block facing left", {solid(16, 16)}, false, {{84, 100, 100, 116}}},
        // Half a block down: the two 16-blocks it straddles are split into two 8-blocks each.
        {"straddling two rows",
         {solid(0, 8)},
         true,
         {{84, 92, 92, 100}, {92, 92, 100, 100}, {84, 100, 92, 108}, {92, 100, 100, 108}}},
        // Only the top-left 8 × 8 of the sprite: one 8-block; a lone pixel makes no 4-block.
        {"a quarter", {layer()}, true, {{84, 84, 92, 92}}},
        {"nothing drawn", {}, true, {}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        CreatureWorld::reset();
        const creature_ref c = new test_creature(100, 100, 32, 32, r.layers);
        c->right = r.right;
        c->burst_into_gibs("gib", 1);
        const auto gibs = particles_made();
        ASSERT_EQ(gibs.size(), r.gibs.size());
        for (std::size_t i = 0; i < gibs.size(); ++i) {
            SCOPED_TRACE(i);
            // A gib starts at a random pixel of its block, so only the block's bounds can be
            // checked.
            EXPECT_GE(gibs[i].x, r.gibs[i].x0);
            EXPECT_LT(gibs[i].x, r.gibs[i].x1);
            EXPECT_GE(gibs[i].y, r.gibs[i].y0);
            EXPECT_LT(gibs[i].y, r.gibs[i].y1);
        }
    }
}

TEST_F(CreatureSprites, AnUnknownGibIsTheTablesError) {
    // The solid layer gives the burst a covered block, so that a gib is really asked for by its
    // unknown name.
    const creature_ref c = new test_creature(100, 100, 16, 16, {solid()});
    try {
        c->burst_into_gibs("confetti", 0);
        FAIL() << "no error";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Illegal particle type: 'confetti'");
    }
}

}  // namespace
}  // namespace tarvine::corvel
