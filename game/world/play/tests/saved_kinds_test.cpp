// The saved forms of the world's kinds: what the game's writer writes reads back into an object
// of the same kind with the same fields, which writes the same bytes again.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

#include "game/items/item_table.hpp"
#include "game/script/cycle_collector.hpp"
#include "game/script/list_object.hpp"
#include "game/script/script_memory.hpp"
#include "game/script/serialization/class_registry.hpp"
#include "game/script/serialization/deserializer.hpp"
#include "game/script/serialization/serializer.hpp"
#include "game/script/string_object.hpp"
#include "game/ui/tests/demo_data.hpp"
#include "game/world/effects/beam.hpp"
#include "game/world/effects/bubble.hpp"
#include "game/world/effects/cloud.hpp"
#include "game/world/effects/corpse.hpp"
#include "game/world/effects/door.hpp"
#include "game/world/effects/fire_attack.hpp"
#include "game/world/effects/frost_particle.hpp"
#include "game/world/effects/inventory_object.hpp"
#include "game/world/effects/lightning.hpp"
#include "game/world/effects/missile.hpp"
#include "game/world/effects/particle.hpp"
#include "game/world/entities/game.hpp"
#include "game/world/entities/speech_bubble.hpp"
#include "game/world/heroine/player.hpp"
#include "game/world/monsters/monster.hpp"
#include "game/world/overland/overland_player.hpp"
#include "game/world/overland/overland_vehicles.hpp"
#include "game/world/overland/transfer_point.hpp"
#include "game/world/play/world_kinds.hpp"
#include "game/world/tests/attack_target.hpp"
#include "game/world/tests/box_entity.hpp"
#include "game/world/tests/test_creature.hpp"
#include "tarvine/testing/bounded_child.hpp"

namespace tarvine::corvel {
namespace {

std::string saved(const entity_ref& e) {
    serializer out("savegame");
    out.write_object(e);
    return out.bytes();
}

entity_ref loaded(const std::string& bytes) {
    deserializer in(bytes, "savegame");
    entity_ref e;
    read_entity_reference(in, e);
    EXPECT_EQ(in.bytes_left(), 0u);
    return e;
}

struct saved_kind {
    const char* class_name;
    // The objects it holds that the cycle collector knows, each as often as it holds it.
    std::size_t holds;
    std::function<entity_ref()> make;
    // The kind's own fields of the original and the loaded object agree.
    std::function<void(const entity&, const entity&)> same_fields;
};

// One object of every kind the game registers, with fields away from their defaults. A kind
// that registers adds its row here.
std::vector<saved_kind> saved_kinds() {
    return {
        {"bubble", 0, [] { return entity_ref(new Bubble(-12, 345)); },
         [](const entity&, const entity&) {}},
        {"cloud", 0,
         [] {
             const boost::intrusive_ptr<cloud> c(new cloud(-300, 41, 5));
             for (int tick = 0; tick < 70; ++tick)
                 c->update();
             return entity_ref(c);
         },
         [](const entity&, const entity& b) {
             const auto& back = dynamic_cast<const cloud&>(b);
             EXPECT_EQ(back.age(), 70);
             EXPECT_EQ(back.size(), 5);
         }},
        {"corpse", 0,
         [] { return entity_ref(new Corpse(40, -7, -3, 41, appearance("corpses!", 0, 0), 6)); },
         [](const entity& a, const entity& b) {
             const auto& original = dynamic_cast<const Corpse&>(a);
             const auto& back = dynamic_cast<const Corpse&>(b);
             EXPECT_EQ(back.dx(), original.dx());
             EXPECT_EQ(back.dy(), original.dy());
             EXPECT_EQ(back.appearance().tileset_name(), "corpses");
             EXPECT_EQ(back.appearance().tile(), 0);
             EXPECT_EQ(back.appearance().flags(), 0);  // the marks' flags are not saved
         }},
        {"missile", 0, [] { return entity_ref(new Missile("DARK_BOLT", 31, -8, -6, 2, 3)); },
         [](const entity& a, const entity& b) {
             const auto& original = dynamic_cast<const Missile&>(a);
             const auto& back = dynamic_cast<const Missile&>(b);
             EXPECT_EQ(back.type().name, "DARK_BOLT");
             EXPECT_EQ(back.dx(), original.dx());
             EXPECT_EQ(back.dy(), original.dy());
             EXPECT_EQ(back.alignment(), 3);
         }},
        {"particle", 1,
         [] {
             const auto p = create_particle("blood", 5, 6, -70, 300, new Bubble(1, 2));
             for (int age = 0; age < 3; ++age)
                 p->update();
             return entity_ref(p);
         },
         [](const entity& a, const entity& b) {
             const auto& original = dynamic_cast<const particle&>(a);
             const auto& back = dynamic_cast<const particle&>(b);
             EXPECT_EQ(&back.type(), &original.type());
             EXPECT_EQ(back.dx(), original.dx());
             EXPECT_EQ(back.dy(), original.dy());
             EXPECT_EQ(back.age(), 3);
             ASSERT_NE(back.reference(), nullptr);
             const entity& referenced = *back.reference();
             EXPECT_EQ(typeid(referenced), typeid(Bubble));
             EXPECT_EQ(back.reference()->x(), 8);
         }},
        {"door", 0,
         [] {
             // The level flag is set by the making, not by the loading, which the entity's own
             // tests show.
             const boost::intrusive_ptr<door> d(new door(12, -9, 3, 4, true,
                                                         "Wiesen\xc3\xa4"
                                                         "cker",
                                                         70000, "cellar"));
             d->set_open_timer(300);
             return entity_ref(d);
         },
         [](const entity&, const entity& b) {
             const auto& back = dynamic_cast<const door&>(b);
             EXPECT_EQ(back.picture().tileset_name(), "door");
             EXPECT_EQ(back.picture().tile(), 4);
             EXPECT_EQ(back.picture().flags(), 0);
             EXPECT_TRUE(back.always_shown());
             EXPECT_EQ(back.first_name(),
                       "Wiesen\xc3\xa4"
                       "cker");
             EXPECT_EQ(back.number(), 70000);
             EXPECT_EQ(back.second_name(), "cellar");
             EXPECT_EQ(back.open_timer(), 300);
         }},
        {"fire_attack", 0,
         [] {
             // With no level over it, its flames find no room: the growth turns to 0 at age 2.
             const boost::intrusive_ptr<FireAttack> f(new FireAttack(64, -80, 6));
             for (int tick = 0; tick < 3; ++tick)
                 f->update();
             return entity_ref(f);
         },
         [](const entity&, const entity& b) {
             const auto& back = dynamic_cast<const FireAttack&>(b);
             EXPECT_EQ(back.direction(), 6);
             EXPECT_EQ(back.flame_height(), 1);
             EXPECT_EQ(back.growth(), 0);
             EXPECT_EQ(back.age(), 3);
         }},
        {"frost_particle", 0,
         [] { return entity_ref(new frost_particle(9, -3, -700, 4000, 21, true, 2)); },
         [](const entity&, const entity& b) {
             const auto& back = dynamic_cast<const frost_particle&>(b);
             EXPECT_EQ(back.dx(), -700);
             EXPECT_EQ(back.dy(), 4000);
             EXPECT_EQ(back.life(), 21);
             EXPECT_TRUE(back.damaging());
             EXPECT_EQ(back.alignment(), 2);
         }},
        {"beam", 0,
         [] {
             const boost::intrusive_ptr<Beam> beam(new Beam(100, 60, Beam::fire, 4));
             beam->update();
             return entity_ref(beam);
         },
         [](const entity&, const entity& b) {
             const auto& back = dynamic_cast<const Beam&>(b);
             EXPECT_EQ(back.kind(), Beam::fire);
             EXPECT_EQ(back.direction(), 4);
             EXPECT_TRUE(back.vertical());
             EXPECT_EQ(back.age(), 1);
             EXPECT_EQ(back.length(), 16);
         }},
        {"lightning", 2,
         [] {
             // With no level the bolt cannot move: it loses a point and shocks what it touches,
             // in the game's order. The one shocked first is the one at the higher address, so
             // that an order by address shows.
             const boost::intrusive_ptr<lightning> bolt(new lightning(300, 70, 2, 5, 1));
             bolt->set_pixel_x(340);
             testing::register_attack_target();
             entity_ref targets[] = {new testing::attack_target(0, 70),
                                     new testing::attack_target(0, 70)};
             if (targets[0].get() < targets[1].get())
                 std::swap(targets[0], targets[1]);
             targets[0]->set_pixel_x(320);
             targets[1]->set_pixel_x(310);
             for (const entity_ref& target : targets)
                 the_game().add_object(target);
             bolt->update();
             return entity_ref(bolt);
         },
         [](const entity& a, const entity& b) {
             const auto& back = dynamic_cast<const lightning&>(b);
             EXPECT_EQ(back.direction(), 2);
             EXPECT_EQ(back.strength(), 4);
             EXPECT_TRUE(back.blocked());
             EXPECT_EQ(back.age(), 1);
             EXPECT_EQ(back.alignment(), 1);
             EXPECT_EQ(back.origin(), 300);
             EXPECT_EQ(back.length(), 40);
             // In the order shocked, before and after: an order that followed addresses, which
             // differ once loaded, would save a loaded game otherwise than it was.
             const auto shocked = [](const lightning& bolt) {
                 std::vector<std::int32_t> columns;
                 for (const entity_ref& e : bolt.hit()) {
                     const entity& struck = *e;
                     EXPECT_EQ(typeid(struck), typeid(testing::attack_target));
                     columns.push_back(fine_to_pixel(e->x()));
                 }
                 return columns;
             };
             const std::vector<std::int32_t> order{320, 310};
             EXPECT_EQ(shocked(dynamic_cast<const lightning&>(a)), order);
             EXPECT_EQ(shocked(back), order);
         }},
        {"monster", 0,
         [] {
             // The demo's warden, struck into its hostile state, with a list in a free slot.
             const monster_ref m = create_monster(40, -7, "warden", 0);
             m->damage(6, damage_type::acid);
             m->set_attribute("speed", 3);
             m->set_attribute("aux1", value(std::string_view("kept")));
             m->update();
             return entity_ref(m);
         },
         [](const entity& a, const entity& b) {
             const auto& original = dynamic_cast<const Monster&>(a);
             const auto& back = dynamic_cast<const Monster&>(b);
             EXPECT_EQ(&back.description(), &original.description());
             EXPECT_EQ(back.hp(), 24);
             EXPECT_EQ(back.max_hp(), 30);
             EXPECT_EQ(back.state(), 2);
             EXPECT_EQ(back.frame(), original.frame());
             EXPECT_EQ(back.speed(), 3);
             EXPECT_EQ(back.facing(), original.facing());
             EXPECT_EQ(back.dy(), original.dy());
             EXPECT_EQ(back.aux1().to_string(), "kept");
             EXPECT_EQ(back.effect_timer(), original.effect_timer());
         }},
        {"overland_player", 0,
         [] {
             // On the dragon, a step past a cell centre.
             const boost::intrusive_ptr<overland_player> figure(
                 new overland_player(48, -80, 6, true));
             figure->set_x(figure->x() + 64);
             return entity_ref(figure);
         },
         [](const entity& a, const entity& b) {
             const auto& original = dynamic_cast<const overland_player&>(a);
             const auto& back = dynamic_cast<const overland_player&>(b);
             EXPECT_EQ(back.direction(), 6);
             EXPECT_EQ(back.mode(), overland_player::on_dragon);
             EXPECT_EQ(back.counter(), original.counter());
         }},
        {"boat", 0, [] { return entity_ref(new boat(-40, 75)); },
         [](const entity&, const entity&) {}},
        {"dragon", 0, [] { return entity_ref(new dragon(300, 12)); },
         [](const entity&, const entity&) {}},
        {"transfer_point", 0,
         [] {
             const level_entry to[] = {{"demo/street", 2},
                                       {},
                                       {"Stra\xc3\x9f"
                                        "e",
                                        -7}};
             return entity_ref(new transfer_point(16, 48, 9000, to, true));
         },
         [](const entity&, const entity& b) {
             const auto& back = dynamic_cast<const transfer_point&>(b);
             EXPECT_EQ(back.destination(0), (level_entry{"demo/street", 2}));
             EXPECT_EQ(back.destination(1), level_entry{});
             EXPECT_EQ(back.destination(2), (level_entry{"Stra\xc3\x9f"
                                                         "e",
                                                         -7}));
             EXPECT_EQ(back.destination(3), level_entry{});
             EXPECT_TRUE(back.flying());
         }},
        {"inventory_object", 0,
         [] { return entity_ref(new InventoryObject(30, -4, 9, "RING_ICE", 12, -3, 40)); },
         [](const entity&, const entity& b) {
             const auto& back = dynamic_cast<const InventoryObject&>(b);
             EXPECT_EQ(back.item(), item_index("RING_ICE"));
             EXPECT_EQ(back.count(), 12);
             EXPECT_EQ(back.dx(), -3);
             EXPECT_EQ(back.dy(), 40);
         }},
    };
}

class SavedKinds : public ::testing::Test {
protected:
    void SetUp() override {
        testing::mount_demo_data();
        register_world_kinds();
        register_world_kinds();  // a second call changes nothing
        the_game().end_game();
        // Some kinds move while they are made: with no level, nothing moves them.
        the_game().set_current_level(nullptr);
        the_game().set_current_level_name("saved/kinds");
    }
    void TearDown() override { the_game().end_game(); }
};

TEST_F(SavedKinds, EachReadsBackFieldForFieldAndWritesTheSameBytes) {
    for (const saved_kind& kind : saved_kinds()) {
        SCOPED_TRACE(kind.class_name);
        const entity_ref original = kind.make();
        const std::string bytes = saved(original);
        EXPECT_NE(bytes.find(kind.class_name), std::string::npos);
        const entity_ref back = loaded(bytes);
        ASSERT_NE(back, nullptr);
        const entity& read = *back;
        const entity& written = *original;
        EXPECT_EQ(typeid(read), typeid(written));
        EXPECT_EQ(back->x(), original->x());
        EXPECT_EQ(back->y(), original->y());
        EXPECT_EQ(back->flag_id(), original->flag_id());
        EXPECT_TRUE(back->active());
        kind.same_fields(*original, *back);
        EXPECT_EQ(saved(back), bytes);
    }
}

// Every kind in one stream, each also referred to a second time, as a saved game's object list
// and the references between objects hold them.
TEST_F(SavedKinds, OneStreamOfEveryKindReadsBackAndWritesAgain) {
    std::vector<entity_ref> objects;
    for (const saved_kind& kind : saved_kinds())
        objects.push_back(kind.make());
    serializer first("savegame");
    first.write_int(static_cast<std::int32_t>(objects.size()));
    for (int pass = 0; pass < 2; ++pass)
        for (const entity_ref& e : objects)
            first.write_object(e);

    deserializer in(first.bytes(), "savegame");
    std::int32_t count = 0;
    in.read_int(count);
    ASSERT_EQ(count, static_cast<std::int32_t>(objects.size()));
    std::vector<entity_ref> back(objects.size() * 2);
    for (entity_ref& e : back)
        read_entity_reference(in, e);
    EXPECT_EQ(in.bytes_left(), 0u);
    for (std::size_t i = 0; i < objects.size(); ++i)
        EXPECT_EQ(back[i], back[i + objects.size()]);

    serializer second("savegame");
    second.write_int(count);
    for (const entity_ref& e : back)
        second.write_object(e);
    EXPECT_EQ(second.bytes(), first.bytes());
}

// A kind that holds others, as a script or play leaves it: the holder, and what undoes the cycle
// it may be part of once it is written.
struct holder_case {
    const char* name;
    std::function<value()> make;
    std::function<void(const value&)> undo_cycle = [](const value&) {};
};

boost::intrusive_ptr<list_object> held_list(std::vector<value> elements) {
    return new list_object(std::move(elements));
}

// The bolt of the table above: it struck two creatures.
entity_ref struck_bolt() {
    for (const saved_kind& kind : saved_kinds())
        if (std::string_view(kind.class_name) == "lightning")
            return kind.make();
    return nullptr;
}

std::vector<holder_case> holder_cases() {
    return {
        {"a list holding itself",
         [] {
             const auto l = held_list({value(5)});
             l->elements.push_back(value(l));
             return value(l);
         },
         [](const value& v) { static_cast<list_object*>(v.object.get())->elements.clear(); }},
        {"a bolt whose struck set holds two creatures", [] { return value(struck_bolt()); }},
        {"a monster whose aux0 holds a bolt that struck and aux1 a list holding the monster",
         [] {
             const monster_ref m = create_monster(40, -7, "warden", 0);
             m->set_attribute("aux0", value(held_list({value(struck_bolt())})));
             m->set_attribute("aux1", value(held_list({value(m)})));
             return value(m);
         },
         [](const value& v) { static_cast<Monster*>(v.object.get())->set_attribute("aux1", 0); }},
        {"a particle holding a monster",
         [] {
             return value(
                 create_particle("blood", 5, 6, -70, 300, create_monster(40, -7, "toad", 0)));
         }},
    };
}

std::string error_of_read(const std::string& bytes) {
    try {
        deserializer in(bytes, "savegame");
        value v;
        in.read_value(v);
    } catch (const deserializer::error& e) {
        return e.what();
    } catch (const std::exception& e) {
        return std::string("other error: ") + e.what();
    }
    return "no error";
}

// Each kind that holds others read whole inside a list, then the list damaged after it, in the
// same read: refused with the damage's error, and what the read made, the holder, what it holds
// and the cycles among them, goes with the reader. The slots a failed read empties were once a
// step's own, gone before the read ended.
TEST_F(SavedKinds, AHolderReadWholeAndThenAFailureInTheSameReadFreesWhatWasRead) {
    const struct {
        const char* name;
        std::string bytes;
        const char* error;
    } damage[] = {
        {"cut after the holder", "", deserializer::past_end},
        {"a negative object code", "\x7f", deserializer::illegal_object_code},
        {"an over-long varint", std::string(11, '\x80') + '\0', deserializer::varint_too_long},
    };
    for (const holder_case& holder : holder_cases()) {
        std::string whole;
        {
            const value held = holder.make();
            serializer out("savegame");
            out.write_value(value(held_list({held, value(7)})));
            whole = out.bytes();
            holder.undo_cycle(held);
        }
        // The list's last element, the integer 7, ends the stream.
        ASSERT_EQ(whole.substr(whole.size() - 2), std::string("\0\x07", 2)) << holder.name;
        whole.resize(whole.size() - 2);
        for (const auto& d : damage) {
            SCOPED_TRACE(std::string(holder.name) + ", " + d.name);
            // In a child: a slot emptied after its memory went would take the test program.
            TARVINE_IN_BOUNDED_CHILD(tarvine::testing::child_bounds{}, {
                const std::size_t held_before = script_memory::held();
                const std::size_t entities_before = the_game().entity_count();
                EXPECT_EQ(error_of_read(whole + d.bytes), d.error);
                EXPECT_EQ(script_memory::held(), held_before) << "the lists read were never freed";
                EXPECT_EQ(the_game().entity_count(), entities_before)
                    << "the objects read were never freed";
            });
        }
    }
}

// A speech bubble, which the game state reads, holds its speaker and the one it tells, each read
// whole, each a read of its own, before the bubble's own items: a bolt that struck two creatures,
// and a monster whose aux0 holds a list holding another bolt. Cut in its last choice, the bubble
// is refused, and what its references brought goes with the reader.
TEST_F(SavedKinds, ASpeechBubbleCutAfterWhatItHoldsFreesWhatWasRead) {
    std::string whole;
    {
        const monster_ref ear = create_monster(40, -7, "warden", 0);
        ear->set_attribute("aux0", value(held_list({value(struck_bolt())})));
        const speech_bubble bubble(struck_bolt(), 0, 0, "Hold", 0xffff00, false, ear, 7, {"Yes"});
        serializer out("savegame");
        bubble.serialize(out);
        whole = out.bytes();
    }
    TARVINE_IN_BOUNDED_CHILD(tarvine::testing::child_bounds{}, {
        const std::size_t held_before = script_memory::held();
        const std::size_t entities_before = the_game().entity_count();
        const std::string cut = whole.substr(0, whole.size() - 1);
        try {
            deserializer in(cut, "savegame");
            const speech_bubble back(in);
            ADD_FAILURE() << "a bubble cut short was read";
        } catch (const deserializer::error& e) {
            EXPECT_STREQ(e.what(), deserializer::past_end);
        }
        EXPECT_EQ(script_memory::held(), held_before) << "the lists read were never freed";
        EXPECT_EQ(the_game().entity_count(), entities_before)
            << "the objects read were never freed";
    });
}

// One object of every class registered for saved games, by class name: the world's kinds as the
// table above makes them, and the others, each holding, wherever it can hold a value, an object
// that the cycle collector knows (a list or a world object), so that leaving one out of what it
// names shows. Each states how many such objects it holds, so that a fixture holding none of
// them cannot pass for one that does. A class that registers adds its row here, or the test
// below fails for it.
struct held_fixture {
    std::function<object_ref()> make;
    std::size_t holds;
};

std::map<std::string, held_fixture, std::less<>> held_fixtures() {
    std::map<std::string, held_fixture, std::less<>> fixtures;
    for (const saved_kind& kind : saved_kinds())
        fixtures[kind.class_name] = {[make = kind.make] { return object_ref(make()); }, kind.holds};
    const auto warden = [] {
        const monster_ref m = create_monster(40, -7, "warden", 0);
        m->set_attribute("aux0", value(held_list({value(3), value(std::string_view("x"))})));
        m->set_attribute("aux1", value(struck_bolt()));
        return object_ref(m);
    };
    fixtures["monster"] = {warden, 2};
    fixtures["player"] = {[] { return object_ref(create_player(30, 40, 1)); }, 0};
    fixtures["list_object"] = {
        [] {
            return object_ref(
                held_list({value(held_list({})), value(std::string_view("x")), value(4),
                           value(create_monster(40, -7, "toad", 0)), value(held_list({}))}));
        },
        3};
    fixtures["string_object"] = {[] { return object_ref(string_object::make("text")); }, 0};
    fixtures["attack_target"] = {[] { return object_ref(new testing::attack_target(0, 70)); }, 0};
    fixtures["test_creature"] = {[] { return object_ref(new testing::test_creature(0, 70)); }, 0};
    fixtures["box_entity"] = {[] { return object_ref(testing::make_box(0, 70)); }, 0};
    return fixtures;
}

// What each class names to the cycle collector (visit_held) is what it holds, as its saved form
// writes it: the same objects, each as often. One naming less leaves a cycle through it that
// nothing gives back; one naming more frees what is still in use.
TEST_F(SavedKinds, EachClassNamesToTheCollectorWhatItWrites) {
    // The test's own kinds register whatever ran before in the process.
    testing::register_attack_target();
    testing::register_test_creature();
    testing::register_box_entity();
    const auto fixtures = held_fixtures();
    for (const auto& [name, factory] : class_factory_by_name()) {
        SCOPED_TRACE(name);
        const auto fixture = fixtures.find(name);
        if (fixture == fixtures.end()) {
            ADD_FAILURE() << "the class '" << name << "' is registered but has no fixture here";
            continue;
        }
        const object_ref o = fixture->second.make();
        const object& made = *o;
        ASSERT_EQ(class_name_by_type().at(registered_type_name(typeid(made))), name);
        // Strings and the like hold nothing: the collector looks only at what can.
        std::vector<const object*> written = serializer::references_written_by(*o);
        std::erase_if(written, [](const object* held) { return !held->is_holder(); });
        EXPECT_EQ(written.size(), fixture->second.holds)
            << "the fixture of '" << name << "' holds " << written.size()
            << " objects that the collector knows, not the " << fixture->second.holds
            << " it states";
        std::vector<const object*> named = cycle_collector::named_by(*o);
        std::sort(written.begin(), written.end());
        std::sort(named.begin(), named.end());
        EXPECT_EQ(named, written) << "the class '" << name << "' names " << named.size()
                                  << " references to the collector and holds " << written.size();
        the_game().end_game();
    }
}

TEST_F(SavedKinds, AParticleOfATypeTheTableLacksIsRefused) {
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
