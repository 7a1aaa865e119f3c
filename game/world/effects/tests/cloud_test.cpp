/*
 * Checks a gas cloud's size and lifetime, whom it hurts and when, how it is drawn, and what
 * loading makes of damaged values. The timing tests put the cloud and box entities into the shared
 * game and call the cloud's update() directly; the cloud then finds its victims among the game's
 * objects, and these note its age when they are hurt. The stream tests need no game: they save a
 * valid cloud, put other numbers in place of its last two fields and load the result.
 */
#include "game/world/effects/cloud.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "game/gfx/tests/canvas_picture.hpp"
#include "game/script/serialization/deserializer.hpp"
#include "game/script/serialization/object_stream.hpp"
#include "game/script/serialization/serializer.hpp"
#include "game/world/entities/game.hpp"
#include "game/world/play/world_kinds.hpp"
#include "game/world/tests/box_entity.hpp"

namespace tarvine::corvel {
namespace {

// A 32 × 32 box that counts the gas it breathes, by the cloud's age at the time.
class breather final : public testing::box_entity {
public:
    breather(std::int32_t x, std::int32_t y, const boost::intrusive_ptr<cloud>& gas)
        : box_entity(x, y), gas_(gas) {}

    void damage(std::int32_t amount, damage_type type) override {
        EXPECT_EQ(amount, 2);
        EXPECT_EQ(type, damage_type::gas);
        // The age already counts the tick in progress: the 32nd update of a new cloud is the one
        // that hurts at age 32.
        hurt_at.push_back(gas_->age());
    }

    std::vector<std::int32_t> hurt_at;

private:
    // A counted reference, so the age can still be read however long the victim outlives the
    // cloud's place in the game.
    boost::intrusive_ptr<cloud> gas_;
};

// The game holds the cloud and whoever stands near it; each test starts with an empty game and no
// level, whose water would tint the cloud.
class CloudInGame : public ::testing::Test {
protected:
    void SetUp() override {
        the_game().end_game();
        the_game().set_current_level(nullptr);
    }
    void TearDown() override { the_game().end_game(); }
};

TEST(CloudShape, GrowsWithItsSize) {
    struct row {
        std::int32_t size, width, lifetime;
    };
    // Width is 64 + 16 * size and lifetime 64 + 32 * size, so size 2 gives 96 and 128. Negative
    // sizes are allowed: -4 has no width left and a lifetime of -64.
    for (const row& r : {row{0, 64, 64}, row{2, 96, 128}, row{-4, 0, -64}}) {
        SCOPED_TRACE(r.size);
        const cloud c(10, 20, r.size);
        EXPECT_EQ(c.width(), r.width);
        EXPECT_EQ(c.height(), 64);
        EXPECT_EQ(c.x_offset(), r.width / 2);
        EXPECT_EQ(c.y_offset(), 32);
        EXPECT_EQ(c.lifetime(), r.lifetime);
        EXPECT_EQ(c.z(), 32);
        EXPECT_FALSE(c.is_persistent());
        EXPECT_EQ(c.flag_id(), -1);
        EXPECT_EQ(c.age(), 0);
    }
    EXPECT_THROW(cloud(0, 0, cloud::max_size + 1), std::invalid_argument);
    // The lower limit lies eight further from zero than the upper. By the width formula, size
    // -max_size - 8 gives exactly the negative of the width at max_size, and this is one step
    // beyond it.
    EXPECT_THROW(cloud(0, 0, -cloud::max_size - 9), std::invalid_argument);
}

TEST_F(CloudInGame, HurtsEveryEighthTickOutsideItsFirstAndLastThirtyTwo) {
    struct row {
        std::int32_t size;
        std::vector<std::int32_t> hurt_at;
        std::int32_t gone_after;  // ticks
    };
    // The harmful ages run from 32 to the lifetime less 32, both ends included. Size 1 lives 96
    // ticks and so hurts up to 64; size 0 lives 64, which leaves 32 alone.
    const row rows[] = {
        {0, {32}, 64},
        {1, {32, 40, 48, 56, 64}, 96},
        {2, {32, 40, 48, 56, 64, 72, 80, 88, 96}, 128},
        {-2, {}, 1},  // a lifetime of 0 ends at the first tick
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.size);
        the_game().end_game();
        const auto gas = create_cloud(200, 200, r.size);
        const boost::intrusive_ptr<breather> victim(new breather(200, 200, gas));
        the_game().add_object(victim);
        // Two objects means that create_cloud has put the cloud into the game itself and that
        // nothing is left over from the row before.
        ASSERT_EQ(the_game().objects().size(), 2u);
        std::int32_t ticks = 0;
        while (gas->active() && ticks < 1000) {
            gas->update();
            ++ticks;
        }
        EXPECT_EQ(ticks, r.gone_after);
        EXPECT_EQ(victim->hurt_at, r.hurt_at);
    }
}

TEST_F(CloudInGame, HurtsOnlyThoseWhoseHotSpotIsInside) {
    // Size 0 at (200, 200): the box is 168 <= x < 232, 168 <= y < 232.
    const auto gas = create_cloud(200, 200, 0);
    struct row {
        std::int32_t x, y;
        bool hurt;
    };
    const row rows[] = {
        {168, 168, true},  {231, 231, true},  {232, 200, false},  // touching, hot spot right
        {167, 200, false}, {200, 232, false}, {200, 167, false}, {400, 400, false},
    };
    std::vector<boost::intrusive_ptr<breather>> victims;
    for (const row& r : rows) {
        victims.push_back(new breather(r.x, r.y, gas));
        the_game().add_object(victims.back());
    }
    // The 32nd tick is the first that hurts, so whoever is inside has been hurt exactly once by
    // the end.
    for (std::int32_t tick = 0; tick < 32; ++tick)
        gas->update();
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(::testing::Message() << rows[i].x << "," << rows[i].y);
        EXPECT_EQ(victims[i]->hurt_at.size(), rows[i].hurt ? 1u : 0u);
        // A victim's box reaches 16 pixels around its hot spot, so the near misses still overlap
        // the cloud: at (232, 200) it begins at 216, inside the right edge at 232. This proves
        // that the hot spot decides and not the overlap; the victim at 400 is the one that is
        // clear of the cloud.
        EXPECT_TRUE(rows[i].hurt || victims[i]->intersects(*gas) || rows[i].x == 400);
    }
}

TEST_F(CloudInGame, DrawsItsBoxInGreen) {
    tarvine::testing::canvas_target target;
    const auto gas = create_cloud(100, 100, 0);
    gas->draw({});
    const auto at = [&](std::int32_t x, std::int32_t y) {
        return target.bitmap().pixel({x, y}) & 0xffffff;
    };
    // The box around 100 covers 100 - 32 = 68 to 100 + 31 = 131. Both corners are painted, and the
    // pixels just outside, 67 and 132, are not.
    EXPECT_EQ(at(68, 68), 0x00ff80u);
    EXPECT_EQ(at(131, 131), 0x00ff80u);
    EXPECT_EQ(at(67, 100), 0u);
    EXPECT_EQ(at(132, 100), 0u);
    EXPECT_EQ(at(100, 132), 0u);
}

// A saved cloud at the origin with the age and size given, as a damaged saved game may hold them.
std::string cloud_stream(std::int32_t age, std::int32_t size) {
    serializer out("test");
    // The constructor throws for a size out of range, so a valid cloud is saved and the bad number
    // goes into the bytes afterwards.
    out.write_object(boost::intrusive_ptr<cloud>(new cloud(0, 0, 1)));
    std::string bytes = out.bytes();
    // Cutting two bytes off is right only while age and size come last and take one byte each;
    // this check fails if the saved form changes. The length is given because the expected text
    // begins with a zero byte.
    EXPECT_EQ(bytes.substr(bytes.size() - 2), std::string("\x00\x01", 2));  // age 0, size 1
    bytes.resize(bytes.size() - 2);
    object_stream::append_signed(bytes, age);
    object_stream::append_signed(bytes, size);
    return bytes;
}

// Its box must stay within the 32-bit drawing range.
TEST(CloudStream, RefusesASizeOutOfRange) {
    register_world_kinds();
    for (const std::int32_t size : {cloud::max_size + 1, -cloud::max_size - 9}) {
        SCOPED_TRACE(size);
        const std::string bytes = cloud_stream(0, size);
        deserializer in(bytes, "test");
        object_ref loaded;
        try {
            in.read_object(loaded);
            FAIL() << "loaded";
        } catch (const deserializer::error& e) {
            EXPECT_STREQ(e.what(), "cloud size out of range");
        }
    }
}

TEST(CloudStream, TheOldestCloudEndsAtItsNextTick) {
    register_world_kinds();
    // A size 1 cloud lives 96 ticks, so this one is long past its end. One more tick of age would
    // overflow, which is why the age must come out unchanged.
    const std::string bytes = cloud_stream(std::numeric_limits<std::int32_t>::max(), 1);
    deserializer in(bytes, "test");
    boost::intrusive_ptr<cloud> loaded;
    in.read_object(loaded);
    ASSERT_TRUE(loaded);
    loaded->update();
    EXPECT_FALSE(loaded->active());
    EXPECT_EQ(loaded->age(), std::numeric_limits<std::int32_t>::max());
}

}  // namespace
}  // namespace tarvine::corvel
