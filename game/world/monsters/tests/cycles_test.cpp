// What nothing reaches is given back, cycles included: lists that hold themselves or each other,
// a monster whose aux0 holds a list that holds the monster, world objects that hold each other
// with no list between them, a chain 100,000 lists deep whose bottom closes the cycle. A cycle
// still held from outside stays whole, with what it holds.

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "game/script/cycle_collector.hpp"
#include "game/script/list_object.hpp"
#include "game/script/script_memory.hpp"
#include "game/world/effects/lightning.hpp"
#include "game/world/effects/particle.hpp"
#include "game/world/entities/game.hpp"
#include "game/world/monsters/monster.hpp"
#include "game/world/tests/monster_fixture.hpp"
#include "game/world/tests/script_world.hpp"

namespace tarvine::corvel {
namespace {

class Cycles : public testing::monster_fixture {
protected:
    testing::script_world world_{the_game()};
};

value new_list(std::vector<value> elements = {}) {
    return value(new list_object(std::move(elements)));
}

list_object& list_of(const value& v) {
    return static_cast<list_object&>(*v.object);
}

// A list holding a monster that holds the list in its aux0.
value monster_in_its_own_list() {
    monster_ref m = create_monster(100, 100, "blank", 0);
    value l = new_list({value(m.get())});
    m->set_attribute(qstring("aux0"), l);
    return l;
}

// A monster whose aux0 holds a bolt that struck it: the bolt holds what it struck until it goes.
value monster_holding_the_bolt_that_struck_it() {
    // Armoured: the shock takes some of its points, and it bleeds nothing into the game.
    monster_ref m = create_monster(100, 100, "armoured", 0);
    the_game().add_object(m);
    const boost::intrusive_ptr<lightning> bolt(new lightning(80, 100, 2, 5, 1));
    bolt->set_pixel_x(130);
    bolt->update();
    EXPECT_EQ(bolt->hit(), std::vector<entity_ref>{m}) << "the bolt did not strike the monster";
    // Out of the game, which would hold it from outside.
    m->set_active(false);
    the_game().erase_inactive_objects();
    m->set_attribute(qstring("aux0"), value(bolt));
    return value(m.get());
}

// `depth` lists, each holding the next; the last holds the first.
value cyclic_chain(std::size_t depth) {
    const value top = new_list();
    value at = top;
    for (std::size_t i = 1; i < depth; ++i) {
        value next = new_list();
        list_of(at).append({&next, 1});
        at = next;
    }
    list_of(at).append({&top, 1});
    return top;
}

TEST_F(Cycles, WhatNothingReachesIsFreedAndWhatIsHeldStays) {
    // The chains take more than a game's scripts may keep: what is tested is the collector's own
    // workings.
    const script_memory::larger_budget room(std::size_t{64} << 20);
    // The description is read once, and its scripts' literals stay with it.
    create_monster(100, 100, "blank", 0);
    const struct {
        const char* shape;
        std::function<value()> build;
        // Holders freed once the shape is dropped (lists and monsters).
        std::size_t holders;
        std::size_t entities;
    } shapes[] = {
        {"a list holding itself",
         [] {
             value l = new_list({value(7)});
             list_of(l).append({&l, 1});
             return l;
         },
         1, 0},
        {"two lists holding each other",
         [] {
             value a = new_list();
             value b = new_list({a, value("text")});
             list_of(a).append({&b, 1});
             return a;
         },
         2, 0},
        {"a monster in the list its aux0 holds", monster_in_its_own_list, 2, 1},
        {"a monster whose aux1 holds [[itself]] beside a list held by the list",
         [] {
             value l = monster_in_its_own_list();
             value inner = new_list({l});
             list_of(l).append({&inner, 1});
             return l;
         },
         3, 1},
        {"two monsters holding each other in their aux0, with no list between them",
         [] {
             monster_ref a = create_monster(100, 100, "blank", 0);
             monster_ref b = create_monster(100, 100, "blank", 0);
             a->set_attribute(qstring("aux0"), value(b.get()));
             b->set_attribute(qstring("aux0"), value(a.get()));
             return value(a.get());
         },
         2, 2},
        {"a monster whose aux0 holds a bolt that struck it",
         monster_holding_the_bolt_that_struck_it, 2, 2},
        {"a particle whose creature holds the particle in its aux0",
         [] {
             monster_ref m = create_monster(100, 100, "blank", 0);
             m->set_attribute(qstring("aux0"),
                              value(create_particle("blood", 100, 100, 0, 0, m.get())));
             return value(m.get());
         },
         2, 2},
        {"a chain 100,000 lists deep whose bottom holds its top",
         [] { return cyclic_chain(100'000); }, 100'000, 0},
        {"a chain 100,000 lists deep whose bottom holds itself",
         [] {
             value top = cyclic_chain(1);
             value at = top;
             for (int i = 1; i < 100'000; ++i)
                 at = new_list({at});
             return at;
         },
         1, 0},
    };
    for (const auto& s : shapes) {
        SCOPED_TRACE(s.shape);
        const std::size_t memory = script_memory::held();
        const std::size_t holders = cycle_collector::holder_count();
        const std::size_t entities = the_game().entity_count();
        value shape = s.build();
        const std::size_t memory_built = script_memory::held();
        const std::size_t holders_built = cycle_collector::holder_count();

        EXPECT_EQ(cycle_collector::collect(), 0u) << "freed what a value still holds";
        EXPECT_EQ(script_memory::held(), memory_built);
        EXPECT_EQ(cycle_collector::holder_count(), holders_built);
        EXPECT_EQ(the_game().entity_count(), entities + s.entities);
        // What it holds is whole: its text walks every list of it.
        EXPECT_FALSE(shape.to_string().empty());

        shape = value();
        EXPECT_EQ(cycle_collector::collect(), s.holders);
        EXPECT_EQ(script_memory::held(), memory) << "the scripts' count kept the dropped shape";
        EXPECT_EQ(cycle_collector::holder_count(), holders);
        EXPECT_EQ(the_game().entity_count(), entities)
            << "a monster nothing reaches still counts as a world object";
        EXPECT_EQ(cycle_collector::collect(), 0u);
    }
}

// A cycle that a value outside it holds one element of stays, and so does what it holds, until
// that value goes too.
TEST_F(Cycles, ACycleReachedThroughAnotherObjectStays) {
    const std::size_t memory = script_memory::held();
    value outside = new_list();
    {
        value cycle = cyclic_chain(3);
        list_of(outside).append({&cycle, 1});
    }
    EXPECT_EQ(cycle_collector::collect(), 0u);
    const value& kept = list_of(outside).elements[0];
    EXPECT_EQ(kept.to_string(), "[[[[...]]]]");
    outside = value();
    EXPECT_EQ(cycle_collector::collect(), 3u);
    EXPECT_EQ(script_memory::held(), memory);
}

// What a game's objects hold in cycles goes as the game ends, and as a new game, a loaded one or
// "Try again" takes its place (the loads read into a game made afresh, as a new game starts), by
// the collection each of them makes, with no other.
TEST_F(Cycles, WhatAGameHeldInCyclesGoesWhenTheGameEndsOrIsReplaced) {
    // The description is read once, and its scripts' literals stay with it.
    create_monster(100, 100, "blank", 0);
    const struct {
        const char* how;
        void (*replace)(game& state);
    } ways[] = {
        {"the game ended", [](game& state) { state.end_game(); }},
        {"a new game or a loaded one in its place", [](game& state) { state.start_afresh(); }},
        {"\"Try again\" in its place", [](game& state) { state.start_from_snapshot(); }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.how);
        const std::size_t memory = script_memory::held();
        const std::size_t holders = cycle_collector::holder_count();
        {
            // A monster of the game whose aux0 holds a list that holds it, as its script left it.
            const monster_ref m = create_monster(100, 100, "blank", 0);
            the_game().add_object(m);
            m->set_attribute(qstring("aux0"), new_list({value(m.get()), new_list()}));
        }
        ASSERT_EQ(cycle_collector::holder_count(), holders + 3);
        way.replace(the_game());
        EXPECT_EQ(cycle_collector::holder_count(), holders)
            << "what the game's objects held in cycles outlived it";
        EXPECT_EQ(script_memory::held(), memory);
    }
}

// A monster that died holding itself in its aux0 leaves the world-object count as it goes.
TEST_F(Cycles, AMonsterThatDiedHoldingItselfLeavesTheCount) {
    const std::size_t entities = the_game().entity_count();
    {
        monster_ref m = create_monster(100, 100, "blank", 0);
        the_game().add_object(m);
        m->set_attribute(qstring("aux0"), new_list({value(m.get())}));
        m->deactivate();
    }
    the_game().erase_inactive_objects();
    EXPECT_EQ(the_game().entity_count(), entities + 1);
    EXPECT_TRUE(the_game().holds_fewer_entities_than(entities + 1))
        << "a bound was met by a monster nothing reaches";
    EXPECT_EQ(the_game().entity_count(), entities);
}

}  // namespace
}  // namespace tarvine::corvel
