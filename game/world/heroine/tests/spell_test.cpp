// The heroine's spells in the running game: a small yard built in memory, the game's tick, and
// the keys pushed into SDL's queue for the game's own input poll, one poll a tick.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "game/gfx/draw.hpp"
#include "game/gfx/tests/canvas_picture.hpp"
#include "game/items/inventory.hpp"
#include "game/items/item_table.hpp"
#include "game/level/level.hpp"
#include "game/sound/sound.hpp"
#include "game/ui/tests/loop_test_support.hpp"
#include "game/world/effects/missile.hpp"
#include "game/world/heroine/player.hpp"
#include "game/world/heroine/spell_rules.hpp"
#include "game/world/play/spell_icon.hpp"
#include "game/world/tests/attack_target.hpp"
#include "game/world/tests/cell_level.hpp"
#include "game/world/tests/cell_level_game.hpp"
#include "game/world/tests/game_run.hpp"
#include "tarvine/glimmora/bitmap.hpp"
#include "tarvine/libs/sdl/sdl_key_codes.hpp"
#include "tarvine/testing/golden_picture.hpp"

namespace tarvine::corvel {
namespace {

constexpr std::int32_t fire_key = 'x';
constexpr std::int32_t spell_select_key = 'c';

// Entries: where she stands for each kind of test.
enum spell_entry : std::int32_t {
    open_ground = 0,  // nothing in front of her for many cells
    by_the_wall = 1,  // the wall two cells to her right
    in_the_pool = 2,  // above a pool three cells deep; she sinks to its bottom
};

// Column of the wall right of entry 1.
constexpr std::int32_t wall_column = 33;

// Each entry two rows above the floor (the pool's just above its water).
std::shared_ptr<const Level> spell_yard() {
    std::vector<std::string> rows(14, std::string(48, '.'));
    rows[10][3] = '0';
    rows[10][31] = '1';
    rows[9][40] = '2';
    for (int row = 9; row < 12; ++row)
        rows[static_cast<std::size_t>(row)][wall_column] = '#';
    rows[12] = rows[13] = std::string(48, '#');
    for (std::size_t row = 10; row < 13; ++row)
        for (std::size_t column = 39; column < 43; ++column)
            rows[row][column] = '~';
    return testing::cell_level(rows);
}

// The running game with the yard as every level; the positional sounds of the world are recorded
// by name.
class spell_run : public testing::game_run {
public:
    explicit spell_run(std::int32_t entry, std::int32_t mp = 10) : game_run(spell_hooks()) {
        for (const char* v : {"chapter", "player_power", "player_phase"})
            state().variable(v) = 0;
        state().points() = {20, 20, mp, 10};
        EXPECT_TRUE(runner().change_level("yard", entry));
        // She arrives in the air: the tests start once she stands, with her landing unheard.
        tick_until([&] { return her().pose() == player_pose::stand; }, 200);
        state().set_sound_listener([this](const Sound& sound, std::int32_t, std::int32_t) {
            sounds.push_back(sound.name());
        });
    }
    ~spell_run() { state().set_sound_listener(nullptr); }

    Player& her() { return dynamic_cast<Player&>(*state().get_player()); }
    std::int32_t mp() { return state().points().mp; }

    int tick_until_phase(spell_phase phase, int limit = 200) {
        return tick_until([&] { return her().spell_state() == static_cast<std::int32_t>(phase); },
                          limit);
    }

    void give(const char* item, std::int32_t count = 1) {
        state().get_inventory().add(item_index(item), count);
    }
    // The missiles in flight, in draw order.
    std::vector<const Missile*> missiles() { return testing::objects_of<Missile>(state()); }
    // Takes the missiles in flight out of the game at the end of the next tick.
    void end_missiles() {
        for (const entity_ref& e : state().objects())
            if (dynamic_cast<const Missile*>(e.get()))
                e->set_active(false);
    }
    // Her hand once a cast has left it, standing and facing right: where missiles start.
    std::pair<std::int32_t, std::int32_t> casting_hand() {
        return {fine_to_pixel(her().x()) + 49 - 32, fine_to_pixel(her().y()) + 38 - 16};
    }
    const std::string& equipped_spell() {
        return state().get_inventory().equipped_at(equip_position::spell);
    }

    // Holds fire for `charge` ticks after the one that starts the charge, then lets go and
    // plays the cast out to the recovery.
    void cast(int charge) {
        hold(fire_key);
        ticks(1 + charge);
        let_go(fire_key);
        tick_until_phase(spell_phase::recovery, 64);
    }

    std::vector<std::string> sounds;

private:
    static world_hooks spell_hooks() {
        world_hooks h = testing::unsaved_world_hooks();
        h.find_level = [](const std::string&) { return spell_yard(); };
        return h;
    }
};

void spell_in_game(const std::function<void()>& body) {
    testing::in_running_game([&](testing::fake_clock&) { body(); });
}

TEST(HeroineSpells, ChargeTimeFollowsTheRingOfTheSpellsKind) {
    struct row {
        const char* what;
        std::vector<const char*> rings;
        int ticks_to_charge;
    };
    const row rows[] = {
        {"no ring", {}, 16},
        {"the ring of ice", {"RING_ICE"}, 12},
        {"the rings of ice and fire", {"RING_ICE", "RING_FIRE"}, 12},
        {"a ring of another kind", {"RING_FIRE"}, 16},
        {"two rings of other kinds", {"RING_FIRE", "RING_LIGHTNING"}, 16},
    };
    spell_in_game([&] {
        for (const row& r : rows) {
            SCOPED_TRACE(r.what);
            spell_run run(open_ground);
            run.wear("ICE_MAGIC");
            for (const char* ring : r.rings)
                run.wear(ring);
            run.hold(fire_key);
            run.tick();
            ASSERT_EQ(run.her().spell_state(), static_cast<std::int32_t>(spell_phase::charging));
            EXPECT_EQ(run.tick_until_phase(spell_phase::charged), r.ticks_to_charge);
            EXPECT_EQ(run.mp(), 10);  // charging costs nothing
        }
    });
}

TEST(HeroineSpells, EachSpellCastsWithItsSoundAndCost) {
    struct row {
        const char* item;
        std::int32_t kind;
        const char* sound;
        std::int32_t cost;
        const char* missile;
        std::int32_t speed;  // pixels a tick
    };
    const row rows[] = {
        {"ICE_MAGIC", 0, "spell0", 1, "SNOWBALL", 10},
        {"ELECTRICAL_MAGIC", 1, "zappp", 1, "SPARK", 10},
        {"FIRE_MAGIC", 2, "bangsht", 1, "FLAME_DART", 8},
        {"SHADOW_MAGIC", 6, "low_twang", 4, "DARK_BOLT", 10},
    };
    spell_in_game([&] {
        for (const row& r : rows) {
            SCOPED_TRACE(r.item);
            spell_run run(open_ground);
            run.wear(r.item);
            run.hold(fire_key);
            run.ticks(1 + spell_charge_ticks);
            EXPECT_EQ(run.her().spell_state(), static_cast<std::int32_t>(spell_phase::charged));
            EXPECT_EQ(run.her().spell_kind(), r.kind);
            run.let_go(fire_key);
            run.tick();
            EXPECT_EQ(run.her().spell_state(), static_cast<std::int32_t>(spell_phase::casting));
            EXPECT_EQ(run.mp(), 10 - r.cost);
            EXPECT_EQ(run.sounds, std::vector<std::string>{});
            // The effect comes at the eighth casting tick, and recovery follows at once.
            run.ticks(spell_effect_tick - 1);
            EXPECT_EQ(run.sounds, std::vector<std::string>{});
            EXPECT_TRUE(run.missiles().empty());
            run.tick();
            EXPECT_EQ(run.sounds, std::vector<std::string>{r.sound});
            EXPECT_EQ(run.her().spell_state(), static_cast<std::int32_t>(spell_phase::recovery));
            // From her hand, flying the way she faces, on her side.
            const auto flying = run.missiles();
            ASSERT_EQ(flying.size(), 1u);
            const Missile& m = *flying.front();
            EXPECT_EQ(m.type().name, r.missile);
            EXPECT_EQ(std::make_pair(m.dx(), m.dy()), std::make_pair(4 * r.speed, 0));
            EXPECT_EQ(std::make_pair(fine_to_pixel(m.x()), fine_to_pixel(m.y())),
                      run.casting_hand());
            EXPECT_EQ(m.alignment(), 1);
            // Idle again after 32 ticks of recovery.
            EXPECT_EQ(run.tick_until_phase(spell_phase::idle), 32);
        }
    });
}

TEST(HeroineSpells, LettingGoEarlyCancelsForNothing) {
    spell_in_game([] {
        spell_run run(open_ground);
        run.wear("FIRE_MAGIC");
        // Let go on the fifteenth charging tick; on the sixteenth the charge would be complete.
        run.hold(fire_key);
        run.ticks(1 + spell_charge_ticks - 2);
        run.let_go(fire_key);
        run.tick();
        EXPECT_EQ(run.her().spell_state(), static_cast<std::int32_t>(spell_phase::recovery));
        EXPECT_EQ(run.her().spell_kind(), 0);
        EXPECT_EQ(run.mp(), 10);
        EXPECT_EQ(run.sounds, std::vector<std::string>{});
    });
}

TEST(HeroineSpells, ASpellOwnedTwiceChargesOnIntoItsStrongerForm) {
    struct row {
        const char* what;
        std::int32_t mp;
        int charge;  // ticks fire is held after the charge starts
        std::int32_t kind_cast;
        const char* sound;
        std::int32_t mp_after;
        const char* missile;
        std::int32_t dx;  // quarter pixels a tick
    };
    const row rows[] = {
        {"let go between the charges: the plain spell", 10, 40, 0, "spell0", 9, "SNOWBALL", 40},
        {"held to the full charge: the charged spell", 10, 64, 3, "spell1", 6, "HORIZ_COLD_BLAST",
         20},
        {"too few points to grow: the plain spell at 16", 3, 16, 0, "spell0", 2, "SNOWBALL", 40},
    };
    spell_in_game([&] {
        for (const row& r : rows) {
            SCOPED_TRACE(r.what);
            spell_run run(open_ground, r.mp);
            run.wear("ICE_MAGIC", 2);
            run.hold(fire_key);
            run.ticks(1 + r.charge);
            run.let_go(fire_key);
            run.tick();
            EXPECT_EQ(run.her().spell_state(), static_cast<std::int32_t>(spell_phase::casting));
            EXPECT_EQ(run.her().spell_kind(), r.kind_cast);
            run.tick_until_phase(spell_phase::recovery);
            EXPECT_EQ(run.sounds, std::vector<std::string>{r.sound});
            EXPECT_EQ(run.mp(), r.mp_after);
            run.tick();
            const auto flying = run.missiles();
            ASSERT_EQ(flying.size(), 1u);
            EXPECT_EQ(flying.front()->type().name, r.missile);
            EXPECT_EQ(flying.front()->dx(), r.dx);
        }
    });
}

TEST(HeroineSpells, ACastStartsOnlyWithThePointsForItAndNoCollar) {
    struct row {
        const char* what;
        const char* spell;
        std::int32_t mp;
        bool power;
        bool collar;
        bool starts;
        std::int32_t cost;
        std::int32_t phase_after;  // a cast attempt ends the phase effect
    };
    const row rows[] = {
        {"ice with a point", "ICE_MAGIC", 1, false, false, true, 1, 0},
        {"ice with none", "ICE_MAGIC", 0, false, false, false, 0, 0},
        {"shadow with 3", "SHADOW_MAGIC", 3, false, false, false, 0, 0},
        {"shadow with 4", "SHADOW_MAGIC", 4, false, false, true, 4, 0},
        {"no spell worn: shadow", nullptr, 3, false, false, false, 0, 0},
        // The power effect's cast costs 4 however few points are left.
        {"power with 1", "ICE_MAGIC", 1, true, false, false, 0, 0},
        {"power with 3", "ICE_MAGIC", 3, true, false, false, 0, 0},
        {"power with 4", "ICE_MAGIC", 4, true, false, true, 4, 0},
        {"the collar", "ICE_MAGIC", 10, false, true, false, 0, 50},
    };
    spell_in_game([&] {
        for (const row& r : rows) {
            SCOPED_TRACE(r.what);
            spell_run run(open_ground, r.mp);
            if (r.spell)
                run.wear(r.spell);
            if (r.collar)
                run.wear("COLLAR_SPELL_SUPPRESSION");
            run.state().game_var("player_power") = r.power ? 500 : 0;
            run.state().game_var("player_phase") = 51;
            run.hold(fire_key);
            run.tick();
            EXPECT_EQ(run.her().spell_state(), r.starts ? 1 : 0);
            EXPECT_EQ(run.state().game_var("player_phase"), r.phase_after);
            if (r.power && r.starts) {
                EXPECT_EQ(run.her().spell_kind(),
                          static_cast<std::int32_t>(spell::charged_electrical));
            }
            run.ticks(spell_charge_ticks);
            run.let_go(fire_key);
            run.ticks(spell_effect_tick + 1);
            EXPECT_EQ(run.mp(), r.mp - r.cost);
        }
    });
}

TEST(HeroineSpells, MagicPointsNeverGoBelowZero) {
    spell_in_game([] {
        {
            spell_run run(open_ground, 4);
            run.state().game_var("player_power") = 500;
            run.cast(spell_charge_ticks);
            EXPECT_EQ(run.mp(), 0);
            EXPECT_EQ(run.sounds, std::vector<std::string>{"lightning"});
            run.tick();
            ASSERT_EQ(run.missiles().size(), 1u);
            EXPECT_EQ(run.missiles().front()->type().name, "LIGHTNING_BALL");
        }
        // Points taken away while a charged spell waits: the cast takes what is left.
        spell_run run(open_ground, 10);
        run.wear("FIRE_MAGIC", 2);
        run.hold(fire_key);
        run.ticks(1 + 64);
        EXPECT_EQ(run.her().spell_kind(), static_cast<std::int32_t>(spell::fire_beam));
        run.state().points().mp = 2;
        run.let_go(fire_key);
        run.tick();
        EXPECT_EQ(run.mp(), 0);
    });
}

TEST(HeroineSpells, TheCrossChoosesAmongTheSpellsSheHolds) {
    spell_in_game([] {
        spell_run run(open_ground);
        run.give("ICE_MAGIC");
        run.give("ELECTRICAL_MAGIC");
        run.give("SHADOW_MAGIC");
        struct row {
            std::int32_t key;
            const char* equipped;
        };
        // Fire magic is not held: choosing it changes nothing.
        const row rows[] = {{sdl::key_up, "ELECTRICAL_MAGIC"},
                            {sdl::key_left, "ICE_MAGIC"},
                            {sdl::key_right, "ICE_MAGIC"},
                            {sdl::key_down, "SHADOW_MAGIC"}};
        run.hold(spell_select_key);
        const std::int32_t x = run.her().x();
        for (const row& r : rows) {
            run.hold(r.key);
            run.tick();
            EXPECT_EQ(run.equipped_spell(), r.equipped);
            run.let_go(r.key);
            run.tick();
        }
        EXPECT_EQ(run.her().x(), x);  // choosing holds her still
        // Fire with select held starts nothing.
        run.hold(fire_key);
        run.ticks(3);
        EXPECT_EQ(run.her().spell_state(), static_cast<std::int32_t>(spell_phase::idle));
    });
}

TEST(HeroineSpells, TheFireBeamReachesTheFirstWallAndBurnsAlongIt) {
    spell_in_game([] {
        // Facing the wall from its left side, and from its right side.
        for (const std::int32_t way : {1, -1}) {
            SCOPED_TRACE(way);
            spell_run run(by_the_wall);
            run.wear("FIRE_MAGIC", 2);
            if (way < 0) {
                run.hold(sdl::key_left);
                run.tick();
                run.let_go(sdl::key_left);
                run.tick_until([&] { return run.her().vx() == 0; }, 200);
            }
            // The face of the wall she looks at; her hand, once the beam is cast, 17 pixels in
            // front of her and 22 below her position, 100 pixels from it.
            const std::int32_t face = (wall_column + (way < 0 ? 1 : 0)) * 32;
            run.her().set_pixel_x(face - way * (100 + 17));
            const std::int32_t hand_y = fine_to_pixel(run.her().y()) + 38 - 16;
            boost::intrusive_ptr<testing::attack_target> in_beam(
                new testing::attack_target(face - way * 40, hand_y));
            boost::intrusive_ptr<testing::attack_target> behind(
                new testing::attack_target(face - way * 160, hand_y));
            boost::intrusive_ptr<testing::attack_target> above(
                new testing::attack_target(face - way * 40, hand_y - 40));
            for (const auto& t : {in_beam, behind, above})
                run.state().add_object(t);
            // A tick runs on the frame before its increase: the 1 + 64 + 1 ticks to the cast run
            // on frames 2 to 67, so the fifth casting tick (too early to burn) runs on frame 72.
            run.state().set_frame(2);
            run.hold(fire_key);
            run.ticks(1 + 64);
            run.let_go(fire_key);
            run.tick();
            ASSERT_EQ(run.her().spell_kind(), static_cast<std::int32_t>(spell::fire_beam));
            EXPECT_EQ(run.mp(), 6);
            std::vector<std::int32_t> burning_ticks;
            for (std::int32_t t = 1; run.her().spell_state() == 3; ++t) {
                const std::size_t before = in_beam->hits.size();
                run.tick();
                if (in_beam->hits.size() > before)
                    burning_ticks.push_back(t);
            }
            // The probe's box is 32 pixels wide: it steps 32, 32 and 20 pixels to the wall.
            EXPECT_EQ(run.her().beam_length(), 84);
            EXPECT_EQ(run.sounds, std::vector<std::string>{"fire00"});
            // Burning from the tenth casting tick on, on frames that are multiples of 8.
            EXPECT_EQ(burning_ticks, (std::vector<std::int32_t>{13, 21, 29}));
            EXPECT_EQ(in_beam->hits.front(), (testing::hit{8, damage_type::fire}));
            EXPECT_TRUE(behind->hits.empty());
            EXPECT_TRUE(above->hits.empty());
            EXPECT_TRUE(run.missiles().empty());
            EXPECT_EQ(run.her().spell_state(), static_cast<std::int32_t>(spell_phase::recovery));
        }
    });
}

TEST(HeroineSpells, ACastAgainstAWallLaunchesNothing) {
    struct row {
        std::int32_t hand_to_wall;  // pixels; below 0 the hand is in the wall
        std::size_t launched;
    };
    // The snowball's box is 10 pixels wide, centred on her hand.
    const row rows[] = {{-1, 0}, {4, 0}, {5, 1}};
    spell_in_game([&] {
        for (const row& r : rows) {
            SCOPED_TRACE(r.hand_to_wall);
            spell_run run(by_the_wall);
            run.wear("ICE_MAGIC");
            run.her().set_pixel_x(wall_column * 32 - r.hand_to_wall - 17);
            run.hold(fire_key);
            run.ticks(1 + spell_charge_ticks);
            run.let_go(fire_key);
            run.ticks(1 + spell_effect_tick);
            // The spell is spent and heard all the same.
            EXPECT_EQ(run.sounds, std::vector<std::string>{"spell0"});
            EXPECT_EQ(run.mp(), 9);
            EXPECT_EQ(run.missiles().size(), r.launched);
        }
    });
}

// What a missile is and how it flies, for comparing sets of them.
using spell_flight = std::tuple<std::string, std::int32_t, std::int32_t>;

std::vector<spell_flight> spell_flights(const std::vector<const Missile*>& missiles) {
    std::vector<spell_flight> seen;
    for (const Missile* m : missiles)
        seen.emplace_back(m->type().name, m->dx(), m->dy());
    std::sort(seen.begin(), seen.end());
    return seen;
}

TEST(HeroineSpells, UnderWaterIceIsSlowerAndFireFizzles) {
    spell_in_game([] {
        spell_run run(in_the_pool);
        run.wear("MEDALLION_WATER_BREATHING");
        ASSERT_TRUE(run.her().in_water());
        run.wear("ICE_MAGIC");
        run.cast(spell_charge_ticks);
        run.tick();
        EXPECT_EQ(spell_flights(run.missiles()), (std::vector<spell_flight>{{"SNOWBALL", 20, 0}}));
        run.end_missiles();
        run.tick_until_phase(spell_phase::idle);
        run.wear("FIRE_MAGIC");
        run.cast(spell_charge_ticks);
        run.tick();
        EXPECT_EQ(run.mp(), 8);  // the points are spent all the same
        EXPECT_TRUE(run.missiles().empty());
        EXPECT_EQ(run.sounds, std::vector<std::string>{"spell0"});
        // The beam neither lights nor burns.
        run.tick_until_phase(spell_phase::idle);
        run.give("FIRE_MAGIC");
        const std::int32_t px = fine_to_pixel(run.her().x());
        const std::int32_t py = fine_to_pixel(run.her().y());
        boost::intrusive_ptr<testing::attack_target> beside(
            new testing::attack_target(px + 40, py + 22));
        run.state().add_object(beside);
        run.cast(64);
        EXPECT_EQ(run.her().spell_kind(), static_cast<std::int32_t>(spell::fire_beam));
        EXPECT_EQ(run.mp(), 4);
        EXPECT_EQ(run.her().beam_length(), 0);
        EXPECT_TRUE(beside->hits.empty());
        EXPECT_EQ(run.sounds, std::vector<std::string>{"spell0"});
    });
}

// Standing on the pool's floor: the sparks that would start in the floor are not launched.
TEST(HeroineSpells, UnderWaterElectricityScattersSparks) {
    spell_in_game([] {
        spell_run run(in_the_pool);
        run.wear("MEDALLION_WATER_BREATHING");
        run.wear("ELECTRICAL_MAGIC", 2);
        run.cast(64);
        run.tick();
        EXPECT_EQ(run.sounds, std::vector<std::string>{"lightning"});
        // Up, up-right, right, left and up-left; the three downward ones meet the floor.
        EXPECT_EQ(spell_flights(run.missiles()),
                  (std::vector<spell_flight>{{"MINOR_SPARK_0", -32, 0},
                                             {"MINOR_SPARK_0", 32, 0},
                                             {"MINOR_SPARK_1", -24, -24},
                                             {"MINOR_SPARK_1", 24, -24},
                                             {"MINOR_SPARK_2", 0, -32}}));
        // The plain spell, let go before the charged one is ready: a spark each way along one
        // line chosen at random, unless that way starts in the floor.
        run.end_missiles();
        run.tick_until_phase(spell_phase::idle);
        run.sounds.clear();
        run.cast(spell_charge_ticks + 8);
        run.tick();
        EXPECT_EQ(run.sounds, std::vector<std::string>{"zappp"});
        const std::vector<spell_flight> plain = spell_flights(run.missiles());
        ASSERT_FALSE(plain.empty());
        ASSERT_LE(plain.size(), 2u);
        for (const auto& [name, dx, dy] : plain)
            EXPECT_EQ(name.rfind("MINOR_SPARK_", 0), 0u) << name;
        if (plain.size() == 2) {
            EXPECT_EQ(std::make_pair(std::get<1>(plain[0]), std::get<2>(plain[0])),
                      std::make_pair(-std::get<1>(plain[1]), -std::get<2>(plain[1])));
        }
    });
}

void spell_expect_game_picture(const std::string& name, const glimmora::bitmap& drawn) {
    ASSERT_EQ(drawn.size(), (glimmora::point{640, 480})) << name;
    tarvine::testing::expect_picture(std::filesystem::path(TARVINE_TEST_DATA_DIR) / (name + ".png"),
                                     drawn);
}

// Draws her as the game would, with the view placed so that her sprite's top-left lands at
// screen pixel (sx, sy).
void draw_her_at(Player& her, std::int32_t sx, std::int32_t sy) {
    const std::int32_t view_x = fine_to_pixel(her.x()) - 32 - sx;
    const std::int32_t view_y = fine_to_pixel(her.y()) - 16 - sy;
    her.draw({view_x * 256, view_y * 256, the_game().get_frame(), 256});
}

// Top left, the status icon as the game shows it; beside it the heroine with the cross of the
// three spells she holds, fire worn (at full strength); then the same after choosing ice; and
// with select let go, no cross.
TEST(HeroineSpellPictures, TheSelectionCrossAndTheStatusIcon) {
    spell_in_game([] {
        spell_run run(open_ground);
        tarvine::testing::canvas_target target;
        display::fill_rect(0, 0, 640, 480, 0x00707880);
        run.give("ICE_MAGIC");
        run.give("ELECTRICAL_MAGIC");
        run.wear("FIRE_MAGIC");
        run.hold(spell_select_key);
        run.tick();
        draw_spell_icon(run.state().get_inventory(), 16, 48, run.state().get_frame());
        draw_her_at(run.her(), 96, 120);
        run.hold(sdl::key_left);
        run.tick();
        ASSERT_EQ(run.equipped_spell(), "ICE_MAGIC");
        draw_spell_icon(run.state().get_inventory(), 16, 288, run.state().get_frame());
        draw_her_at(run.her(), 96, 360);
        run.let_go(sdl::key_left);
        run.let_go(spell_select_key);
        run.tick();
        draw_her_at(run.her(), 352, 360);
        spell_expect_game_picture("spell_cross", target.bitmap());
    });
}

// Top row: charging fire (the small orb), charged fire (the burst), charged ice (the ring), the
// shadow spell just leaving her hand. Below, the fire beam from her hand to a wall 100 pixels
// away (the wall outlined), facing right, and aimed up in the open.
TEST(HeroineSpellPictures, GlowsAtHerHandAndTheFireBeam) {
    spell_in_game([] {
        tarvine::testing::canvas_target target;
        display::fill_rect(0, 0, 640, 480, 0x00707880);
        const auto charge = [](const char* spell, int ticks, std::int32_t sx) {
            spell_run run(open_ground);
            run.wear(spell);
            run.hold(fire_key);
            run.ticks(ticks);
            draw_her_at(run.her(), sx, 40);
            return run.her().spell_state();
        };
        EXPECT_EQ(charge("FIRE_MAGIC", 6, 32), static_cast<std::int32_t>(spell_phase::charging));
        EXPECT_EQ(charge("FIRE_MAGIC", 20, 192), static_cast<std::int32_t>(spell_phase::charged));
        EXPECT_EQ(charge("ICE_MAGIC", 20, 352), static_cast<std::int32_t>(spell_phase::charged));
        {
            spell_run run(open_ground);
            run.wear("SHADOW_MAGIC");
            run.hold(fire_key);
            run.ticks(1 + spell_charge_ticks);
            run.let_go(fire_key);
            run.ticks(3);
            ASSERT_EQ(run.her().spell_state(), static_cast<std::int32_t>(spell_phase::casting));
            draw_her_at(run.her(), 512, 40);
        }
        {
            spell_run run(by_the_wall);
            run.wear("FIRE_MAGIC", 2);
            run.her().set_pixel_x(wall_column * 32 - 100 - 17);
            run.hold(fire_key);
            run.ticks(1 + 64);
            run.let_go(fire_key);
            run.ticks(12);
            ASSERT_EQ(run.her().beam_length(), 84);
            draw_her_at(run.her(), 32, 240);
            display::draw_rect(32 + 32 + 100 + 17, 200, 32, 120, 0x00303030);
        }
        {
            spell_run run(open_ground);
            run.wear("FIRE_MAGIC", 2);
            run.hold(sdl::key_up);
            run.hold(fire_key);
            run.ticks(1 + 64);
            run.let_go(fire_key);
            run.ticks(12);
            ASSERT_EQ(run.her().aim(), 1);
            draw_her_at(run.her(), 400, 380);
        }
        spell_expect_game_picture("spell_glows", target.bitmap());
    });
}

}  // namespace
}  // namespace tarvine::corvel
