/*
 * These tests create monsters from named data files, drive them through calls such as set_state,
 * damage, update and draw_subpixel, and compare the outcome with expected values. Much of the
 * evidence is text: the monsters' scripts write a line when a handler runs, and logged() returns
 * those lines in order. Because logged() also empties the capture, a test often calls it once just
 * to discard the lines of creation before the act it measures. The tests share one game object, so
 * state put into it, such as worn items or game variables, has to be undone by the test that set
 * it.
 */
#include "game/world/monsters/monster.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "game/gfx/tests/canvas_picture.hpp"
#include "game/items/inventory.hpp"
#include "game/items/item_table.hpp"
#include "game/script/serialization/deserializer.hpp"
#include "game/script/serialization/serializer.hpp"
#include "game/ui/tests/demo_data.hpp"
#include "game/world/entities/game.hpp"
#include "game/world/heroine/player.hpp"
#include "game/world/play/world_kinds.hpp"
#include "game/world/tests/cell_level.hpp"
#include "game/world/tests/monster_fixture.hpp"
#include "game/world/tests/script_world.hpp"
#include "game/world/tests/test_creature.hpp"
#include "tarvine/fs/compound_archive.hpp"
#include "tarvine/testing/log_capture.hpp"

namespace tarvine::corvel {
namespace {

using testing::hit;
using testing::test_creature;

// The monsters of game/world/tests/data/monsters, in the program's game, which every test leaves
// empty and without a level; the scripts run on the world's services.
class MonsterWorld : public testing::monster_fixture {
protected:
    // At pixel (100, 100), in the game.
    static monster_ref make(const std::string& name, value init = 0) {
        // The returned reference lets a test go on reading the monster after its death has made it
        // inactive.
        monster_ref m = create_monster(100, 100, name, init);
        the_game().add_object(m);
        return m;
    }

    // The lines the scripts logged since the last call.
    // What the monsters' scripts logged: the game's own debug lines (level 1) are no part of it.
    std::vector<std::string> logged() {
        // The copy is taken before the clear, and the clear is what limits the next call to newer
        // lines. Adding or removing a call in a test therefore changes what the later ones return.
        std::vector<std::string> lines = log_.texts_from(2);
        log_.clear();
        return lines;
    }

    // Members are built in this order and destroyed in reverse, so the script services exist
    // before the capture starts and outlive it. What is logged while they are set up is not
    // captured.
    testing::script_world world_{the_game()};
    log_capture log_;
};

// The value given to make() reaches the init handler, seen as the 7 in its line. The strength set
// there becomes both the current and the greatest hit points.
TEST_F(MonsterWorld, CreationRunsInitAndTakesTheStrengthItGave) {
    const monster_ref m = make("recorder", 7);
    EXPECT_EQ(logged(), std::vector<std::string>{"init 7"});
    EXPECT_EQ(m->hp(), 5);
    EXPECT_EQ(m->max_hp(), 5);
    EXPECT_EQ(m->state(), 0);
    EXPECT_EQ(m->facing(), 1);
    // Without an "init" handler the monster has one hit point.
    const monster_ref weak = make("custom_death");
    EXPECT_EQ(weak->hp(), 1);
    EXPECT_EQ(weak->max_hp(), 1);
}

// The expected lines show how the states nest: 3 and 4 lie in a block "base", and 2 lies inside 1.
// A change leaves blocks from the inside out until it reaches one that holds both states, then
// enters from the outside in. So 3 to 4 stays within "base", while 2 to 3 shares no block and
// leaves 2, then 1, before entering "base" and 3. State 0 has no handler that writes a line.
TEST_F(MonsterWorld, StateChangesLeaveAndEnterUpToTheClosestCommonBlock) {
    struct change {
        std::int32_t from, to;
        std::vector<std::string> handlers;
    };
    const change changes[] = {
        {3, 4, {"leave 3", "enter 4"}},
        {3, 1, {"leave 3", "leave base", "enter 1"}},
        {1, 2, {"enter 2"}},
        {2, 3, {"leave 2", "leave 1", "enter base", "enter 3"}},
        {0, 2, {"enter 1", "enter 2"}},
        {2, 0, {"leave 2", "leave 1"}},
        {1, 17, {}},  // the same state by another number: only the frame count restarts
        {1, 1, {}},
    };
    for (const change& c : changes) {
        SCOPED_TRACE(std::to_string(c.from) + " to " + std::to_string(c.to));
        const monster_ref m = make("recorder");
        m->set_state(c.from);
        // A frame count other than 0 makes a restart visible afterwards.
        m->set_attribute("frame", 5);
        // Each change is a stretch of its own, whose handlers' lines are all written.
        log_stretch_end();
        // Drops the lines of creation and of the move into the starting state, so that only the
        // change under test is compared.
        logged();
        m->set_state(c.to);
        EXPECT_EQ(logged(), c.handlers);
        // Only the low four bits of a state number count: 17 & 15 is 1.
        EXPECT_EQ(m->state(), c.to & 15);
        // The unmasked numbers are compared here. From 1 to 17 the state is the same but the
        // number differs, so the frame is 0; from 1 to 1 it keeps its 5.
        EXPECT_EQ(m->frame(), c.to == c.from ? 5 : 0);
    }
}

// Each row strikes a new monster once. Vulnerability doubles before resistance halves, and halving
// rounds up, so a physical hit of 1 still costs 1. With radiance, a cold hit of 3 is swallowed
// whole and the glow pays 48 for it, from 100 to 52. A cold hit of 10 only loses 7 to the glow,
// which stays at 100. Amounts of zero or less change neither value.
TEST_F(MonsterWorld, DamageMasksRadianceAndNothingForAHitOfNothing) {
    struct row {
        damage_type type;
        std::int32_t amount, radiance;
        std::int32_t hp, radiance_after;
    };
    // 20 hit points; resists fire and physical, vulnerable to fire, immune to drowning.
    const row rows[] = {
        {damage_type::fire, 3, 0, 17, 0},      // doubled to 6, then halved to 3
        {damage_type::physical, 3, 0, 18, 0},  // (3 + 1) / 2
        {damage_type::physical, 1, 0, 19, 0},
        {damage_type::acid, 3, 0, 17, 0},
        {damage_type::drowning, 9, 0, 20, 0},
        {damage_type::cold, 3, 100, 20, 52},    // absorbed by the glow
        {damage_type::cold, 10, 100, 17, 100},  // 10 - 7
        {damage_type::cold, 1, 10, 20, 10},     // 1 - 1: nothing is left
        {damage_type::acid, 0, 0, 20, 0},
        {damage_type::acid, -5, 0, 20, 0},  // would heal
        {damage_type::fire, -5, 0, 20, 0},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(std::to_string(static_cast<int>(r.type)) + " " + std::to_string(r.amount));
        const monster_ref m = make("armoured");
        m->set_radiance(r.radiance);
        m->damage(r.amount, r.type);
        EXPECT_EQ(m->hp(), r.hp);
        EXPECT_EQ(m->radiance(), r.radiance_after);
    }
    // The immunity can also be asked for without striking: drowning is refused, while fire is
    // accepted although it is resisted.
    const monster_ref m = make("armoured");
    EXPECT_FALSE(m->can_be_damaged(damage_type::drowning));
    EXPECT_TRUE(m->can_be_damaged(damage_type::fire));
}

// Three ways to die are compared: with a death handler after a damage handler, by moving to a
// death state, and with a death handler alone. Only the one with a death state stays active, in
// state 15. The recorder's damage line still says hp 5, so that handler runs before the hit is
// taken off.
TEST_F(MonsterWorld, AKillingHitEndsTheMonsterAsItsFileSays) {
    struct death {
        const char* name;
        std::vector<std::string> handlers;
        bool stays;
        std::int32_t state;
    };
    const death deaths[] = {
        {"recorder", {"damage 1 hp 5", "death"}, false, 0},  // a hit of 5 on 5 kills
        {"death_state", {"enter 0", "death in 15"}, true, 15},
        {"custom_death", {"death"}, false, 0},
    };
    for (const death& d : deaths) {
        SCOPED_TRACE(d.name);
        const monster_ref m = make(d.name);
        logged();
        // A hit of exactly the remaining hit points is already a killing one.
        m->damage(m->hp(), damage_type::physical);
        EXPECT_EQ(logged(), d.handlers);
        EXPECT_EQ(m->hp(), 0);
        EXPECT_TRUE(m->is_dead());
        EXPECT_EQ(m->active(), d.stays);
        EXPECT_EQ(m->state(), d.state);
        // A second hit on a dead monster must run no handler, even where the monster is still
        // active in its death state.
        m->damage(5, damage_type::physical);
        EXPECT_EQ(logged(), std::vector<std::string>{});
    }
}

// Strikes the monster in aux0's handler once more, as a blow landing while it dies would.
class striker : public object {
public:
    explicit striker(Monster& target) : target_(target) {}
    value call_method(const qstring& name, std::span<const value> args) override {
        // Names other than "strike" keep the behaviour of the base object.
        if (name != qstring("strike"))
            return object::call_method(name, args);
        // Counted before the blow lands, so if that blow ran the death handler again, the nested
        // call would raise the count to 2 and the test would notice.
        ++strikes;
        target_.damage(5, damage_type::physical);
        return {};
    }
    int strikes = 0;

private:
    // A plain reference that owns nothing: the monster has to outlive the last strike.
    Monster& target_;
};

// The ring's gain serves as a counter of kills. Health and magic start at 10 of 20, so one kill
// gives 11, and a death carried out twice would give 12.
TEST_F(MonsterWorld, AHitWhileTheKillingOneIsCarriedOutDoesNotKillAgain) {
    // The reaper's ring gives a point of health and magic for each kill: one here.
    inventory& items = the_game().get_inventory();
    const std::int32_t ring = items.table().index_of("RING_REAPER");
    items.add(ring, 1);
    items.equip(ring);
    the_game().points() = {10, 20, 10, 20};
    logged();  // what reading the item table said
    const monster_ref m = make("hit_back");
    const boost::intrusive_ptr<striker> s(new striker(*m));
    m->set_attribute("aux0", value(s.get()));
    // The hit kills, the death handler calls the striker held in aux0, and the striker hits the
    // dying monster again before this call returns.
    m->damage(5, damage_type::physical);
    EXPECT_EQ(s->strikes, 1);
    EXPECT_EQ(logged(), std::vector<std::string>{"death"});
    EXPECT_EQ(m->hp(), 0);
    EXPECT_FALSE(m->active());
    EXPECT_EQ(the_game().points().hp, 11);
    EXPECT_EQ(the_game().points().mp, 11);
    m->set_attribute("aux0", 0);  // no cycle left behind
    // A dead heroine gains nothing.
    the_game().points() = {0, 20, 10, 20};
    // This monster has one hit point, so a hit of 1 kills it while the ring is still worn.
    make("custom_death")->damage(1, damage_type::acid);
    EXPECT_EQ(the_game().points().mp, 10);
    // The inventory belongs to the shared game, and a ring left on would add points for kills in
    // later tests.
    items.unequip(ring);
}

// An inactive monster loses its hit points, but its death handler stays silent. The hit of 9 on 5
// also shows that hit points stop at 0 and do not become -4.
TEST_F(MonsterWorld, AMonsterKilledWhileInactiveOnlyHearsItsDamageEvent) {
    const monster_ref m = make("recorder");
    logged();
    m->set_active(false);
    m->damage(9, damage_type::fire);
    EXPECT_EQ(logged(), std::vector<std::string>{"damage 1 hp 5"});
    EXPECT_EQ(m->hp(), 0);
}

// The result of interact() tells whether the monster had a handler for it: true for the recorder,
// false for the monster without one. The expected notify line names the second argument before the
// first.
TEST_F(MonsterWorld, EventsCarryTheirArgumentsAndAFaultyHandlerIsLogged) {
    const monster_ref m = make("recorder");
    logged();
    m->notify(7, 9);
    EXPECT_TRUE(m->interact());
    m->update();
    EXPECT_EQ(logged(), (std::vector<std::string>{"notify 9 7", "interact", "update 0 0"}));
    EXPECT_FALSE(make("custom_death")->interact());

    const monster_ref faulty = make("faulty");
    EXPECT_EQ(logged(), std::vector<std::string>{"Exception in monster 'faulty' event '1': "
                                                 "object not convertible to int"});
    // The error ends up in the log and does not undo the creation: the monster exists and has 2
    // hit points.
    EXPECT_EQ(faulty->hp(), 2);
}

TEST_F(MonsterWorld, TheDrawEventDrawsAtTheDrawPosition) {
    tarvine::testing::canvas_target target;
    const std::uint32_t blank = target.bitmap().pixel({0, 0});
    const monster_ref m = make("painter");
    // These coordinates are in 256ths of a pixel, so drawing starts from pixel (10, 20) although
    // the monster itself was made at (100, 100).
    m->draw_subpixel(draw_context{}, 10 * 256, 20 * 256);
    // The first two points lie inside the green area, at (1, 2) and (4, 4) from the draw position.
    // The other two lie just past its right and top edges, which pins down its place and not only
    // its colour.
    EXPECT_EQ(target.bitmap().pixel({11, 22}) & 0xffffff, 0x00ff00u);
    EXPECT_EQ(target.bitmap().pixel({14, 24}) & 0xffffff, 0x00ff00u);
    EXPECT_EQ(target.bitmap().pixel({15, 24}), blank);
    EXPECT_EQ(target.bitmap().pixel({11, 21}), blank);
}

TEST_F(MonsterWorld, AFrozenMonsterNeitherCountsFramesNorRunsItsUpdate) {
    const monster_ref m = make("recorder");
    m->bleed(damage_type::cold, 1);  // four ticks of cold
    logged();
    for (int tick = 0; tick < 3; ++tick)
        m->update();
    // Three of the four cold ticks have passed. The next update uses up the last one and already
    // counts a frame.
    EXPECT_EQ(m->frame(), 0);
    EXPECT_EQ(logged(), std::vector<std::string>{});
    m->update();  // the cold has gone
    EXPECT_EQ(m->frame(), 1);
}

// State 0 burns only the heroine and state 1 only creatures of another side. The heroine is given
// side 2, the monster's own, and is still burned in state 0, so that state pays no heed to sides.
TEST_F(MonsterWorld, TouchDamageStrikesEveryEighthTick) {
    struct row {
        std::int32_t state;
        std::int32_t side;
        std::vector<hit> player_hits, other_hits;
    };
    const std::vector<hit> burn{{3, damage_type::fire}};
    const row rows[] = {
        {0, 1, burn, {}},  // only the heroine
        {1, 1, {}, burn},  // every other side touching: the heroine is no entity it touches
        {1, 2, {}, {}},    // its own side
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.state);
        reset();
        const monster_ref m = make("toucher");
        m->set_state(r.state);
        const boost::intrusive_ptr<test_creature> player(new test_creature(100, 100));
        const boost::intrusive_ptr<test_creature> other(new test_creature(110, 100));
        other->side = r.side;
        player->side = 2;
        the_game().set_player(player);
        the_game().add_object(other);
        // Sixteen ticks hold two strikes, which is why the expected lists are each row's hits
        // written twice.
        for (std::int32_t frame = 1; frame <= 16; ++frame) {
            the_game().set_frame(frame);
            m->update();
        }
        std::vector<hit> twice = r.player_hits;
        twice.insert(twice.end(), r.player_hits.begin(), r.player_hits.end());
        EXPECT_EQ(player->hits, twice);
        std::vector<hit> other_twice = r.other_hits;
        other_twice.insert(other_twice.end(), r.other_hits.begin(), r.other_hits.end());
        EXPECT_EQ(other->hits, other_twice);
    }
}

// The count of ticks under water rises to 32 and stays there, and only then does drowning begin.
// The weak monster goes from 5 to 1, so the two strikes cost 2 each. The immune one uses up its
// breath just the same but loses nothing.
TEST_F(MonsterWorld, InWaterTheBreathLastsThirtyTwoTicksThenEveryEighthDrowns) {
    testing::enter_cell_level({"~~~~~~", "~~~~~~", "~~~~~~", "~~~~~~", "######"});
    const monster_ref weak = make("recorder");    // 5 hit points
    const monster_ref immune = make("armoured");  // 20, immune to drowning
    for (std::int32_t frame = 1; frame <= 48; ++frame) {
        the_game().set_frame(frame);
        weak->update();
        immune->update();
    }
    // Ticks 33 to 48: drowning strikes at 40 and 48.
    EXPECT_EQ(weak->underwater_ticks(), 32);
    EXPECT_EQ(weak->hp(), 1);
    EXPECT_EQ(immune->underwater_ticks(), 32);
    EXPECT_EQ(immune->hp(), 20);
}

TEST_F(MonsterWorld, BossesStackTheirBarsDownFromTheTop) {
    const monster_ref a = make("boss");
    const monster_ref b = make("boss");
    const monster_ref plain = make("recorder");
    EXPECT_TRUE(a->is_always_active());
    // Each boss that draws its bar adds one to this count, and the next bar goes one row lower. It
    // has to start at 0 for the first bar to land at y 16.
    the_game().boss_bar_count() = 0;
    tarvine::testing::canvas_target target;
    const std::uint32_t blank = target.bitmap().pixel({0, 0});
    const draw_context context;
    plain->draw_overlay(context);
    EXPECT_EQ(the_game().boss_bar_count(), 0);
    a->draw_overlay(context);
    EXPECT_EQ(the_game().boss_bar_count(), 1);
    b->draw_overlay(context);
    EXPECT_EQ(the_game().boss_bar_count(), 2);
    // Bars right-aligned at x 624, one 16-pixel row each from y 16.
    const auto drawn_in_rows = [&](std::int32_t y0) {
        // Counts the pixels that differ from the untouched background in one band of 16 rows, so
        // the bands above and below the two bars can be shown to be empty.
        std::int32_t n = 0;
        for (std::int32_t y = y0; y < y0 + 16; ++y)
            for (std::int32_t x = 500; x < 640; ++x)
                n += target.bitmap().pixel({x, y}) != blank ? 1 : 0;
        return n;
    };
    EXPECT_EQ(drawn_in_rows(0), 0);
    EXPECT_GT(drawn_in_rows(16), 0);
    EXPECT_GT(drawn_in_rows(32), 0);
    EXPECT_EQ(drawn_in_rows(48), 0);
}

TEST_F(MonsterWorld, TheSavedFormReadsBackAndAStateOutsideTheTableIsAnError) {
    // Reading an entity reference has to recognise the saved kind, so the kinds are registered
    // first.
    register_world_kinds();
    const monster_ref m = make("recorder");
    m->set_state(2);
    m->set_attribute("speed", 3);
    m->set_attribute("dy", -4);
    m->set_attribute("aux1", value("note"));
    m->set_attribute("dir", 0);
    // After this hit the monster has 3 of 5 hit points, so current and greatest values mixed up on
    // reading would show.
    m->damage(2, damage_type::fire);
    serializer out("savegame");
    out.write_object(entity_ref(m));
    const std::string bytes = out.bytes();
    // Empties the log, so that any line found after reading must come from the loading itself.
    logged();
    {
        deserializer in(bytes, "savegame");
        entity_ref e;
        read_entity_reference(in, e);
        const auto* back = dynamic_cast<const Monster*>(e.get());
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(logged(), std::vector<std::string>{});  // loading runs no event
        // The addresses are compared: the monster read back must use the same description object,
        // not an equal copy.
        EXPECT_EQ(&back->description(), &m->description());
        EXPECT_EQ(back->hp(), 3);
        EXPECT_EQ(back->max_hp(), 5);
        EXPECT_EQ(back->state(), 2);
        EXPECT_EQ(back->speed(), 3);
        EXPECT_EQ(back->dy(), -4);
        EXPECT_EQ(back->facing(), 0);
        EXPECT_EQ(back->aux1().to_string(), "note");
        EXPECT_EQ(back->effect_timer(), m->effect_timer());
    }
    // A stream whose state lies outside the table: the byte that differs between the saved
    // forms of state 0 and state 1 is the state's.
    const auto saved_in_state = [](std::int32_t state) {
        // Position and name are the same in both calls, which leaves the state as the difference
        // between the two streams.
        const monster_ref saved(new Monster(0, 0, -1, "recorder"));
        saved->set_state(state);
        serializer out("savegame");
        out.write_object(entity_ref(saved));
        return out.bytes();
    };
    const std::string zero = saved_in_state(0);
    const std::string one = saved_in_state(1);
    ASSERT_EQ(zero.size(), one.size());
    const auto at = static_cast<std::size_t>(
        std::mismatch(zero.begin(), zero.end(), one.begin()).first - zero.begin());
    // Had the two forms been equal, the search would have ended at their size and there would be
    // no byte to replace.
    ASSERT_LT(at, zero.size());
    // The nearest values on either side of the table, whose states run from 0 to 15.
    for (const std::int32_t state : {16, -1}) {
        SCOPED_TRACE(state);
        // A serializer with nothing written still yields its opening bytes. Cutting that many off
        // the front of the other stream leaves just the encoded number to put in place of the
        // state.
        const std::string empty = serializer("savegame").bytes();
        serializer number("savegame");
        number.write_int(state);
        std::string damaged = zero;
        damaged.replace(at, 1, number.bytes().substr(empty.size()));
        deserializer in(damaged, "savegame");
        entity_ref e;
        EXPECT_THROW(read_entity_reference(in, e), deserializer::error);
    }
}

// With "player_shadow" set the heroine comes with her shadow companion, made with that value.
TEST_F(MonsterWorld, TheHeroinesShadowComesWithHer) {
    // With 0 no shadow may appear; with 9 there must be exactly one, with 9 hit points and at the
    // heroine's position.
    for (const std::int32_t shadow : {0, 9}) {
        SCOPED_TRACE(shadow);
        reset();
        the_game().game_var("player_shadow") = shadow;
        const entity_ref heroine = create_player(100, 200, 1);
        std::vector<const Monster*> shadows;
        for (const entity_ref& e : the_game().objects())
            if (const auto* m = dynamic_cast<const Monster*>(e.get()))
                shadows.push_back(m);
        if (shadow == 0) {
            EXPECT_TRUE(shadows.empty());
            continue;
        }
        ASSERT_EQ(shadows.size(), 1u);
        EXPECT_EQ(shadows[0]->hp(), 9);
        EXPECT_EQ(shadows[0]->x(), heroine->x());
        EXPECT_EQ(shadows[0]->y(), heroine->y());
    }
    // Game variables belong to the shared game, so the value is put back to 0 for the tests that
    // follow.
    the_game().game_var("player_shadow") = 0;
}

}  // namespace
}  // namespace tarvine::corvel
