// The saved forms of the world's kinds: what the game's writer writes reads back into an object
// of the same kind with the same fields, which writes the same bytes again.

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <typeinfo>

#include "game/script/serialization/deserializer.hpp"
#include "game/script/serialization/serializer.hpp"
#include "game/ui/tests/demo_data.hpp"
#include "game/world/bubble.hpp"
#include "game/world/corpse.hpp"
#include "game/world/game.hpp"
#include "game/world/particle.hpp"
#include "game/world/world_kinds.hpp"

namespace tarvine::corvel {
namespace {

// Each call has a serializer of its own, so the bytes depend on nothing saved before and two
// results can be compared directly.
std::string saved(const entity_ref& e) {
    serializer out("savegame");
    out.write_object(e);
    return out.bytes();
}

// One object must use up the whole stream: bytes left over mean that reader and writer disagree
// about the fields, even if those read look right.
entity_ref loaded(const std::string& bytes) {
    deserializer in(bytes, "savegame");
    entity_ref e;
    read_entity_reference(in, e);
    EXPECT_EQ(in.bytes_left(), 0u);
    return e;
}

// One row of the round trip: `class_name` must turn up in the saved bytes, and `same_fields`
// compares what the common checks leave out. The bubble's is empty, so only the common checks and
// the second saving cover it.
struct saved_kind {
    const char* class_name;
    std::function<entity_ref()> make;
    // The kind's own fields of the original and the loaded object agree.
    std::function<void(const entity&, const entity&)> same_fields;
};

TEST(SavedKinds, EachReadsBackFieldForFieldAndWritesTheSameBytes) {
    testing::mount_demo_data();
    register_world_kinds();
    the_game().end_game();
    the_game().set_current_level_name("saved/kinds");
    const saved_kind kinds[] = {
        {"bubble", [] { return entity_ref(new Bubble(-12, 345)); },
         [](const entity&, const entity&) {}},
        {"corpse",
         [] { return entity_ref(new Corpse(40, -7, -3, 41, appearance("corpses!", 0, 0), 6)); },
         [](const entity& a, const entity& b) {
             // The casts are to references, so an object of another kind throws std::bad_cast
             // here; the type check before the call notes a failure but goes on.
             const auto& original = dynamic_cast<const Corpse&>(a);
             const auto& back = dynamic_cast<const Corpse&>(b);
             EXPECT_EQ(back.dx(), original.dx());
             EXPECT_EQ(back.dy(), original.dy());
             // Compared with literals, not with the original: the picture was made from "corpses!"
             // and has to come back under the bare name.
             EXPECT_EQ(back.appearance().tileset_name(), "corpses");
             EXPECT_EQ(back.appearance().tile(), 0);
             EXPECT_EQ(back.appearance().flags(), 0);  // the marks' flags are not saved
         }},
        {"particle",
         [] {
             const auto p = create_particle("blood", 5, 6, -70, 300, new Bubble(1, 2));
             // Three updates make the saved particle one already under way; the loaded one must
             // show age 3.
             for (int age = 0; age < 3; ++age)
                 p->update();
             return entity_ref(p);
         },
         [](const entity& a, const entity& b) {
             const auto& original = dynamic_cast<const particle&>(a);
             const auto& back = dynamic_cast<const particle&>(b);
             // The addresses are compared: the loaded particle must point at the same type object,
             // not at an equal copy.
             EXPECT_EQ(&back.type(), &original.type());
             EXPECT_EQ(back.dx(), original.dx());
             EXPECT_EQ(back.dy(), original.dy());
             EXPECT_EQ(back.age(), 3);
             // Leaves the check before a null reference is dereferenced below.
             ASSERT_NE(back.reference(), nullptr);
             EXPECT_EQ(typeid(*back.reference()), typeid(Bubble));
             EXPECT_EQ(back.reference()->x(), 8);
         }},
    };
    for (const saved_kind& kind : kinds) {
        SCOPED_TRACE(kind.class_name);
        const entity_ref original = kind.make();
        const std::string bytes = saved(original);
        EXPECT_NE(bytes.find(kind.class_name), std::string::npos);
        const entity_ref back = loaded(bytes);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(typeid(*back), typeid(*original));
        EXPECT_EQ(back->x(), original->x());
        EXPECT_EQ(back->y(), original->y());
        EXPECT_EQ(back->flag_id(), original->flag_id());
        EXPECT_TRUE(back->active());
        kind.same_fields(*original, *back);
        // Saving the loaded object again also catches a written field that no check above
        // compares.
        EXPECT_EQ(saved(back), bytes);
    }
    the_game().end_game();
}

TEST(SavedKinds, AParticleOfATypeTheTableLacksIsRefused) {
    testing::mount_demo_data();
    register_world_kinds();
    // This type is local and never added to the table, so the particle can be saved, but loading
    // finds no type under the name written.
    particle_type gone;
    gone.name = "gone";
    gone.frames = 5;
    try {
        loaded(saved(new particle(gone, 0, 0, 0, 0, nullptr)));
        FAIL() << "a type the table lacks was loaded";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Illegal particle type: 'gone'");
    }
}

}  // namespace
}  // namespace tarvine::corvel
