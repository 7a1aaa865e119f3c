// What the attacks' loading makes of saved forms that other stream versions or damaged data
// give; the round trip of each is among the saved kinds.

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>

#include "game/script/serialization/deserializer.hpp"
#include "game/script/serialization/object_stream.hpp"
#include "game/script/serialization/serializer.hpp"
#include "game/world/effects/beam.hpp"
#include "game/world/effects/fire_attack.hpp"
#include "game/world/effects/frost_particle.hpp"
#include "game/world/effects/lightning.hpp"
#include "game/world/entities/game.hpp"
#include "game/world/play/world_kinds.hpp"
#include "game/world/tests/cell_level.hpp"
#include "game/world/tests/saved_fields.hpp"

namespace tarvine::corvel {
namespace {

using testing::load_as_version;
using testing::varints;
using testing::with_fields;

// Streams up to version 10 hold no alignment: such a shard hurts every side.
TEST(AttackStream, OldFrostParticlesHaveNoSide) {
    register_world_kinds();
    const entity_ref shard(new frost_particle(5, 6, 300, -200, 12, true, 2));
    // The shard's five saved values in the order the test expects them in the stream: dx, dy,
    // life, one byte for damaging, alignment. They repeat the constructor's arguments, so a change
    // to either must be made to both.
    const std::string own = varints({300, -200, 12}) + '\x01' + varints({2});
    struct row {
        std::int32_t version;
        std::string bytes;
        std::int32_t alignment;
    };
    // Versions 11 and 10 stand on the two sides of the change. The version 10 row also leaves out
    // the last value, so that its bytes agree with what that version wrote, and expects alignment
    // 0 although the shard was built with 2.
    const row rows[] = {
        {20, with_fields(shard, own, own), 2},
        {11, with_fields(shard, own, own), 2},
        {10, with_fields(shard, own, varints({300, -200, 12}) + '\x01'), 0},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.version);
        const auto back =
            boost::dynamic_pointer_cast<frost_particle>(load_as_version(r.bytes, r.version));
        // A null object and one of another kind both come out of the cast as null, so this stops
        // the test before the pointer is used.
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->dx(), 300);
        EXPECT_EQ(back->dy(), -200);
        EXPECT_EQ(back->life(), 12);
        EXPECT_TRUE(back->damaging());
        EXPECT_EQ(back->alignment(), r.alignment);
    }
}

// Fields that would overflow the attacks' arithmetic, draw far too much or name no picture.
TEST(AttackStream, DamagedFieldsAreRefused) {
    register_world_kinds();
    const entity_ref fire(new FireAttack(1, 2, 2));
    const std::string fire_own = varints({1, 1, 2, 0});
    const entity_ref beam(new Beam(1, 2, Beam::light, 4));
    const std::string beam_own = varints({0, 4, 0, 16});
    const entity_ref bolt(new lightning(1, 2, 2, 3, 0));
    // The zero is appended as a char. Written as the string literal "\x00" it would add nothing,
    // since a C string ends at its first zero byte.
    const std::string bolt_own = varints({2, 3, 0, 1, 0, 0}) + '\x00';
    // 2097152, which a 32-bit integer still holds: the value itself can be read, and it is the
    // check of its range that must refuse it.
    constexpr std::int32_t huge = 1 << 21;
    struct row {
        std::string bytes;
        const char* error;
    };
    // A row changes one value and leaves the rest as saved, so the message can come from that
    // value alone. Kind 2 is the first past the two beam kinds, 0 and 1; the -1 length is tried
    // with kind 1 and the huge one with kind 0, so the limit is seen for both.
    const row rows[] = {
        {with_fields(fire, fire_own, varints({huge, 1, 2, 0})), "fire height out of range"},
        {with_fields(fire, fire_own, varints({1, -huge, 2, 0})), "fire height out of range"},
        {with_fields(beam, beam_own, varints({2, 4, 0, 16})), "no such beam kind"},
        {with_fields(beam, beam_own, varints({1, 4, 0, -1})), "beam length out of range"},
        {with_fields(beam, beam_own, varints({0, 4, 0, huge})), "beam length out of range"},
        {with_fields(bolt, bolt_own, varints({2, -1, 0, 1, 0, 0}) + '\x00'),
         "lightning strength out of range"},
        {with_fields(bolt, bolt_own, varints({2, 5000, 0, 1, 0, 0}) + '\x00'),
         "lightning strength out of range"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.error);
        try {
            load_as_version(r.bytes, object_stream::version);
            // FAIL returns from the test, so a form that loads ends it at that row. It does not
            // throw, and the handler below therefore sees the loader's errors alone.
            FAIL() << "loaded";
        } catch (const deserializer::error& e) {
            EXPECT_STREQ(e.what(), r.error);
        }
    }
}

// Far above the map nothing stops the flames: loaded at the tallest, they grow no taller.
TEST(AttackStream, LoadedFlamesStayInRange) {
    register_world_kinds();
    testing::enter_cell_level({"...", "###"});
    const entity_ref fire(new FireAttack(40, -1'000'000, 2));
    const std::int32_t most = FireAttack::max_height;
    // Both heights are replaced with the maximum, so that the next growth step, if it were not
    // held, would show at once as a flame height above it.
    const auto back = boost::dynamic_pointer_cast<FireAttack>(
        load_as_version(with_fields(fire, varints({1, 1, 2, 0}), varints({most, most, 2, 0})),
                        object_stream::version));
    ASSERT_NE(back, nullptr);
    for (int tick = 0; tick < 8; ++tick) {
        back->update();
        EXPECT_EQ(back->flame_height(), most) << tick;
    }
    // The game outlives this test, so the level entered above is taken out of it again for the
    // tests that follow.
    the_game().end_game();
    the_game().set_current_level(nullptr);
}

}  // namespace
}  // namespace tarvine::corvel
