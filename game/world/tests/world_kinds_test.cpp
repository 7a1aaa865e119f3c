/*
 * Takes a sample of each listed kind through the class registry and the object streams. All tests
 * run over the same table of samples and make their objects afresh, after the fixture has
 * registered the kinds and emptied the shared game. The checks go from the registered names to one
 * object in a stream of its own, and then to all of them in one stream with repeated references.
 * Bytes are compared instead of fields, so a new row needs no comparison code.
 */
#include "game/world/world_kinds.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "game/script/serialization/class_registry.hpp"
#include "game/script/serialization/deserializer.hpp"
#include "game/script/serialization/serializer.hpp"
#include "game/world/cloud.hpp"
#include "game/world/door.hpp"
#include "game/world/game.hpp"

namespace tarvine::corvel {
namespace {

// One object of every kind the game registers, with fields away from their defaults. A kind
// that registers adds its row here.
struct kind_sample {
    // The name must lead both ways: from the object's type to the name, and from the name to a
    // factory.
    const char* class_name;
    std::function<entity_ref()> make;
};

// The rows only hold functions; an object comes into being when a test calls `make`.
std::vector<kind_sample> kind_samples() {
    return {
        {"cloud",
         [] {
             // Seventy updates move the cloud on from the state its constructor gave it.
             const boost::intrusive_ptr<cloud> c(new cloud(-300, 41, 5));
             for (int tick = 0; tick < 70; ++tick)
                 c->update();
             return c;
         }},
        {"door",
         [] {
             // The values try the encoding: a negative coordinate, a number too large for 16 bits
             // and a text with a two-byte UTF-8 character.
             const boost::intrusive_ptr<door> d(
                 new door(12, -9, 3, 4, true, "north gate", 70000, "\xc3\xb6"));
             d->set_open_timer(-2);
             return d;
         }},
    };
}

class WorldKinds : public ::testing::Test {
protected:
    void SetUp() override {
        register_world_kinds();
        register_world_kinds();  // a second call changes nothing
        the_game().end_game();
        the_game().set_current_level_name("kinds/stream");
    }
};

TEST_F(WorldKinds, EachIsRegisteredUnderItsClassName) {
    for (const kind_sample& kind : kind_samples()) {
        SCOPED_TRACE(kind.class_name);
        const entity_ref e = kind.make();
        // typeid of the dereferenced pointer gives the actual kind, not entity. A type that isn't
        // registered makes at() throw, which fails the test.
        EXPECT_EQ(class_name_by_type().at(registered_type_name(typeid(*e))), kind.class_name);
        EXPECT_TRUE(class_factory_by_name().contains(kind.class_name));
    }
}

TEST_F(WorldKinds, EachReadsBackAndWritesAgainByteForByte) {
    for (const kind_sample& kind : kind_samples()) {
        SCOPED_TRACE(kind.class_name);
        serializer first("savegame");
        first.write_object(kind.make());
        deserializer in(first.bytes(), "savegame");
        object_ref loaded;
        in.read_object(loaded);
        // A reader that stops short is caught here.
        EXPECT_EQ(in.bytes_left(), 0u);
        serializer second("savegame");
        second.write_object(loaded);
        EXPECT_EQ(second.bytes(), first.bytes());
    }
}

// Every kind in one stream, each also referred to a second time, as a saved game's object list
// and the references between objects hold them.
TEST_F(WorldKinds, OneStreamOfEveryKindReadsBackAndWritesAgain) {
    std::vector<entity_ref> objects;
    for (const kind_sample& kind : kind_samples())
        objects.push_back(kind.make());
    serializer first("savegame");
    first.write_int(static_cast<std::int32_t>(objects.size()));
    for (const entity_ref& e : objects)
        first.write_object(e);
    // The same pointers again, in the same order, so each object is met a second time in this
    // stream.
    for (const entity_ref& e : objects)
        first.write_object(e);

    deserializer in(first.bytes(), "savegame");
    std::int32_t count = 0;
    in.read_int(count);
    ASSERT_EQ(count, static_cast<std::int32_t>(objects.size()));
    // Room for both passes: with two samples there are four references, and entries 0 and 2 must
    // be the same object, as must 1 and 3.
    std::vector<object_ref> loaded(objects.size() * 2);
    for (object_ref& o : loaded)
        in.read_object(o);
    EXPECT_EQ(in.bytes_left(), 0u);
    for (std::size_t i = 0; i < objects.size(); ++i)
        EXPECT_EQ(loaded[i], loaded[i + objects.size()]);

    serializer second("savegame");
    second.write_int(count);
    // Written with the repeats in place, so the second stream has the same sequence of objects and
    // references as the first.
    for (const object_ref& o : loaded)
        second.write_object(o);
    EXPECT_EQ(second.bytes(), first.bytes());
}

}  // namespace
}  // namespace tarvine::corvel
