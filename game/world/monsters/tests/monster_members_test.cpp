// What a monster's handlers read, set and call: its members and the monster built-ins, each run
// as a handler runs, with the monster as self.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "game/gfx/tests/canvas_picture.hpp"
#include "game/script/tests/run_support.hpp"
#include "game/ui/tests/demo_data.hpp"
#include "game/world/effects/beam.hpp"
#include "game/world/effects/fire_attack.hpp"
#include "game/world/effects/missile.hpp"
#include "game/world/effects/particle.hpp"
#include "game/world/entities/game.hpp"
#include "game/world/monsters/monster.hpp"
#include "game/world/monsters/monster_context.hpp"
#include "game/world/monsters/monster_symbols.hpp"
#include "game/world/tests/cell_level.hpp"
#include "game/world/tests/monster_fixture.hpp"
#include "game/world/tests/script_world.hpp"
#include "game/world/tests/test_creature.hpp"
#include "tarvine/fs/compound_archive.hpp"
#include "tarvine/testing/test_support.hpp"

namespace tarvine::corvel {
namespace {

using testing::hit;
using testing::test_creature;

// The world's services, with items lying in the world noted instead of made.
class item_noting_world : public testing::script_world {
public:
    using script_world::script_world;
    object_ref create_item(std::int32_t x, std::int32_t y, std::int32_t flag_id,
                           const std::string& item, std::int32_t count, std::int32_t dx,
                           std::int32_t dy) override {
        items.push_back(item + " " + std::to_string(x) + " " + std::to_string(y) + " " +
                        std::to_string(flag_id) + " " + std::to_string(count) + " " +
                        std::to_string(dx) + " " + std::to_string(dy));
        return new test_creature(x, y);
    }
    std::vector<std::string> items;
};

struct script_case {
    const char* source;
    const char* outcome;
};

class MonsterMembers : public testing::monster_fixture {
protected:
    // A "blank" monster at pixel (80, 112), its box from (64, 96) to (96, 128), in the game.
    static monster_ref blank() {
        monster_ref m = create_monster(80, 112, "blank", 0);
        the_game().add_object(m);
        return m;
    }

    static std::string run(Monster& m, const std::string& source,
                           const draw_context* target = nullptr, std::int32_t x = 0,
                           std::int32_t y = 0) {
        const script_function f = testing::function_of(source, monster_symbol_table());
        MonsterExecutionContext context(m, 0, x, y, target);
        return testing::outcome_of([&] { return f.run(context, {}); });
    }

    // Each source on a fresh monster, after `level` was made current.
    static void run_table(std::span<const script_case> cases,
                          const std::vector<std::string>& level = {}) {
        for (const script_case& c : cases) {
            SCOPED_TRACE(c.source);
            reset();
            if (!level.empty())
                testing::enter_cell_level(level);
            const monster_ref m = blank();
            EXPECT_EQ(run(*m, c.source), c.outcome);
        }
    }

    item_noting_world world_{the_game()};
};

TEST_F(MonsterMembers, AttributesReadAndSet) {
    const script_case cases[] = {
        {"return [state, dx, dir, speed, dy, frame, hp, aux0, aux1]",
         "[0, 0, 1, 0, 0, 0, 1, 0, 0]"},
        {"dx = -3\nreturn [dir, speed, dx]", "[0, 3, -3]"},
        {"dx = -3\ndx = 0\nreturn [dir, speed, dx]", "[1, 0, 0]"},
        {"dx = [1]", "error: object not convertible to int"},
        {"dir = 0\nspeed = 2\nreturn dx", "-2"},
        {"dir = 5\nreturn [dir, dx]", "[5, 0]"},
        {"speed = 7\ndy = -2\nframe = 9\nreturn [speed, dy, frame]", "[7, -2, 9]"},
        {"hp = 0\nreturn hp", "0"},
        {"aux0 = [1, 2]\naux1 = \"a\"\nreturn [aux0, aux1]", "[[1, 2], a]"},
        {"state = 17\nreturn [state, frame]", "[1, 0]"},
        {"state = [1]", "error: object not convertible to int"},
        {"return self.class_name", "\"blank\""},
        {"reverse_direction()\nreturn [reverse_direction(), dir]", "[1, 1]"},
        // The entity's other members are not declared for handlers: reached through self.
        {"return [x, y, self.left, self.top, self.right, self.bottom]",
         "[80, 112, 64, 96, 96, 128]"},
        {"return left", "0"},
        {"return event()", "0"},
        {"return there_is_no_inferno()", "1"},
    };
    run_table(cases);
}

// A name is looked up by the monster, then by the creature and the entity below it; one that
// none of them has is the base's error, for a call and for a setting alike.
TEST_F(MonsterMembers, NamesLookedUpThroughEachClass) {
    const script_case cases[] = {
        {"self.hp = 4\nreturn [self.hp(), self.radiance(), self.top()]", "[4, 0, 96]"},
        {"self.radiance = 9\nself.y = 50\nreturn [self.radiance(), self.y()]", "[9, 50]"},
        {"return self.no_such()",
         "error: Cannot call method: no_such on <object of class tarvine::corvel::Monster>"},
        {"self.no_such = 1", "error: Cannot set attribute"},
    };
    run_table(cases);
}

// The floor ends under the monster's right edge: "###..." in the fifth row.
TEST_F(MonsterMembers, MovementMethods) {
    const std::vector<std::string> ledge{"......", "......", "......", "......", "###..."};
    const script_case cases[] = {
        {"return [apply_gravity(), dy]", "[1, 1]"},
        {"dy = 63\nreturn [apply_gravity(), dy]", "[1, 64]"},
        {"dy = 64\nreturn [apply_gravity(), apply_gravity(), dy]", "[1, 1, 64]"},
        {"dy = -5\nreturn [apply_gravity(), dy, y]", "[0, -4, 111]"},
        // The leading end of the bottom side must hang over the edge.
        {"return at_ledge()", "0"},
        {"x = 81\nreturn at_ledge()", "1"},
        {"x = 81\ndir = 0\nreturn at_ledge()", "0"},
        {"x = 81\nreturn at_ledge(-1)", "0"},
        {"x = 81\nreturn at_ledge(1)", "1"},
        {"speed = 4\nreturn [walk_without_falling(), walk_without_falling(), x]", "[1, 0, 80]"},
        {"speed = 4\ndir = 0\nreturn [walk_without_falling(), x]", "[8, 79]"},
        {"speed = 4\ndir = 0\nreturn [move_horiz(), x]", "[8, 79]"},
        {"return [move_horiz(3), x]", "[24, 83]"},
        {"dy = 2\nreturn [move_vert(), y]", "[0, 112]"},
        {"return [move_vert(-2), y]", "[16, 110]"},
        {"speed = 4\nreturn ceiling_walk_without_falling()", "0"},
        {"return move_horiz(1, 2, 3)", "8"},
    };
    run_table(cases, ledge);
}

TEST_F(MonsterMembers, UnderACeilingTheMonsterWalksAlongIt) {
    const std::vector<std::string> cave{"######", "......", "......"};
    reset();
    testing::enter_cell_level(cave);
    const monster_ref m = create_monster(80, 48, "blank", 0);  // box top at 32, under the rock
    the_game().add_object(m);
    EXPECT_EQ(run(*m, "speed = 4\nreturn [ceiling_walk_without_falling(), x]"), "[8, 81]");
}

TEST_F(MonsterMembers, PlayerFunctionsWithAndWithoutAHeroine) {
    const char* const all =
        "return [player_is_below(), horiz_player_dist(), vert_player_dist(), facing_player(), "
        "player_facing_self(), player_ducking(), intersects_player(), face_player(), dir]";
    const monster_ref m = blank();
    EXPECT_EQ(run(*m, all), "[0, 0, 0, 0, 0, 0, 0, 0, 1]");

    struct row {
        std::int32_t x, y, height;
        bool right;
        const char* outcome;
    };
    const row rows[] = {
        // Right of and below the monster, looking right, away from it.
        {110, 150, 32, true, "[1, 30, 38, 1, 0, 1, 0, 0, 1]"},
        // Left of it, looking right at it, overlapping, tall.
        {70, 112, 48, true, "[0, -10, 0, 0, 1, 0, 1, 0, 0]"},
        // Exactly above, looking left: the monster turns left.
        {80, 60, 32, false, "[0, 0, -52, 0, 0, 1, 0, 0, 0]"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.outcome);
        const boost::intrusive_ptr<test_creature> player(new test_creature(r.x, r.y, 32, r.height));
        player->right = r.right;
        the_game().set_player(player);
        m->set_facing(1);
        EXPECT_EQ(run(*m, all), r.outcome);
    }
    EXPECT_EQ(run(*m, "dir = 5\nreturn facing_player()"), "0");
}

TEST_F(MonsterMembers, StrikesDropsAndParticles) {
    const monster_ref m = blank();
    EXPECT_EQ(run(*m, "return melee_strike(0, 0, 10, 10, 3)"), "0");  // no heroine
    const boost::intrusive_ptr<test_creature> player(new test_creature(120, 112));
    the_game().set_player(player);  // her box from (104, 96) to (136, 128)
    const script_case strikes[] = {
        {"return melee_strike(20, -4, 10, 8, 3)", "1"},  // 100 to 110: reaches into her box
        {"return melee_strike(0, -4, 24, 8, 3)", "0"},   // 80 to 104: just short
        {"dir = 0\nreturn melee_strike(-50, -4, 10, 8, 3)", "1"},  // mirrored: 120 to 130
        {"return melee_strike(20, -4, 10, 8)", "error: vector::at out of range"},
    };
    for (const script_case& c : strikes) {
        SCOPED_TRACE(c.source);
        m->set_facing(1);
        EXPECT_EQ(run(*m, c.source), c.outcome);
    }
    EXPECT_EQ(player->hits,
              (std::vector<hit>{{3, damage_type::physical}, {3, damage_type::physical}}));

    m->set_facing(0);
    EXPECT_EQ(run(*m,
                  "speed = 3\ndy = -2\ndrop_item(\"GOLD_COIN\")\n"
                  "return drop_item(\"RING_SPEED\", 9)"),
              "0");
    EXPECT_EQ(world_.items, (std::vector<std::string>{"GOLD_COIN 80 112 -1 1 -3 -2",
                                                      "RING_SPEED 80 112 9 1 -3 -2"}));

    const std::size_t before = the_game().objects().size();
    EXPECT_EQ(run(*m, "return self.emit_particle(\"blood\", 2, 3, 4, 5)"), "0");
    ASSERT_EQ(the_game().objects().size(), before + 1);
    const auto* p = dynamic_cast<const particle*>(the_game().objects().back().get());
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(fine_to_pixel(p->x()), 78);
    EXPECT_EQ(fine_to_pixel(p->y()), 115);
    EXPECT_EQ(p->dx(), 4);
    EXPECT_EQ(p->dy(), -5);
    EXPECT_EQ(p->reference(), entity_ref(m));

    EXPECT_EQ(run(*m, "self.face(player())\nreturn dir"), "1");
    EXPECT_EQ(run(*m, "return self.face(3)"), "error: Can only face entities");
    EXPECT_EQ(run(*m,
                  "return [play_sound(\"door_open\"), play_sound(\"door_open\", 9), "
                  "play_displaced_sound(\"door_open\", 1, 2)]"),
              "[0, 0, 0]");
}

// Missiles, fire walls and beams start at the monster, mirrored when it faces left.
TEST_F(MonsterMembers, LaunchesStartAtTheMonsterTurnedItsWay) {
    testing::enter_cell_level({"......", "......", "......", "......", "######"});
    const monster_ref m = blank();  // at (80, 112), its box's bottom row 127
    const auto last = [] { return the_game().objects().back(); };

    EXPECT_EQ(run(*m, "return there_is_no_inferno()"), "1");
    EXPECT_EQ(run(*m, "return launch_missile(\"SPARK\", 10, -4, 3, 1)"), "0");
    const auto* right = dynamic_cast<const Missile*>(last().get());
    ASSERT_NE(right, nullptr);
    EXPECT_EQ(right->type().name, "SPARK");
    EXPECT_EQ(fine_to_pixel(right->x()), 90);
    EXPECT_EQ(fine_to_pixel(right->y()), 108);
    EXPECT_EQ(right->dx(), 12);  // quarter pixels
    EXPECT_EQ(right->dy(), 4);
    EXPECT_EQ(right->alignment(), 2);
    m->set_facing(0);
    EXPECT_EQ(run(*m, "return launch_missile(\"SPARK\", 10, -4, 3, 1)"), "0");
    const auto* left = dynamic_cast<const Missile*>(last().get());
    ASSERT_NE(left, nullptr);
    EXPECT_EQ(fine_to_pixel(left->x()), 70);
    EXPECT_EQ(left->dx(), -12);
    EXPECT_EQ(run(*m, "return launch_missile(\"NO_SUCH\", 0, 0, 0, 0)"),
              "error: Illegal missile name: 'NO_SUCH'");

    EXPECT_EQ(run(*m, "return launch_fire_attack()"), "1");
    const FireAttack* fire = nullptr;
    for (const entity_ref& e : the_game().objects())
        if (const auto* f = dynamic_cast<const FireAttack*>(e.get()))
            fire = f;
    ASSERT_NE(fire, nullptr);
    EXPECT_EQ(fire->direction(), 6);
    EXPECT_EQ(fine_to_pixel(fire->x()), 48);  // moved 32 pixels its way
    EXPECT_EQ(fine_to_pixel(fire->y()), 127);
    EXPECT_EQ(run(*m, "return there_is_no_inferno()"), "0");

    struct beam_case {
        const char* source;
        std::int32_t direction, x, y;
    };
    const beam_case beams[] = {
        {"launch_light_beam(5, -8)", 6, 75, 104},
        {"launch_downward_light_beam(5, -8)", 4, 75, 104},
        {"launch_upward_light_beam(5, -8)", 0, 75, 104},
        {"dir = 1\nlaunch_light_beam(5, -8)", 2, 85, 104},
    };
    for (const beam_case& c : beams) {
        SCOPED_TRACE(c.source);
        m->set_facing(0);
        EXPECT_EQ(run(*m, std::string(c.source) + "\nreturn 0"), "0");
        const auto* beam = dynamic_cast<const Beam*>(last().get());
        ASSERT_NE(beam, nullptr);
        EXPECT_EQ(beam->kind(), Beam::light);
        EXPECT_EQ(beam->direction(), c.direction);
        EXPECT_EQ(fine_to_pixel(beam->x()), c.x);
        EXPECT_EQ(fine_to_pixel(beam->y()), c.y);
    }
    EXPECT_EQ(run(*m, "return launch_light_beam(5)"), "error: vector::at out of range");
}

TEST_F(MonsterMembers, DrawingOnlyInTheDrawEvent) {
    tarvine::testing::canvas_target target;
    const std::uint32_t blank_pixel = target.bitmap().pixel({0, 0});
    const monster_ref m = blank();
    // Outside the "draw" event a bar over the whole canvas and a thread down it draw nothing.
    EXPECT_EQ(run(*m, "return [draw_bar(0, 0, 640, 480, 0xFF0000), draw_thread(-480)]"), "[0, 0]");
    for (const glimmora::point p : {glimmora::point{0, 0}, glimmora::point{15, 10},
                                    glimmora::point{320, 240}, glimmora::point{639, 479}})
        EXPECT_EQ(target.bitmap().pixel(p), blank_pixel)
            << "drawn outside the draw event at " << p.x << "," << p.y;

    const draw_context context{};
    // The draw position of the event: (40, 50) in pixels.
    EXPECT_EQ(run(*m, "return draw_bar(0, -8, 32, 4, 0xFF0000)", &context, 40 * 256, 50 * 256),
              "0");
    EXPECT_EQ(target.bitmap().pixel({40, 42}) & 0xffffff, 0xff0000u);
    EXPECT_EQ(target.bitmap().pixel({71, 45}) & 0xffffff, 0xff0000u);
    EXPECT_EQ(target.bitmap().pixel({72, 45}), blank_pixel);
    EXPECT_EQ(target.bitmap().pixel({40, 46}), blank_pixel);
    EXPECT_EQ(target.bitmap().pixel({40, 41}), blank_pixel);

    // A white line two pixels wide down the middle from row 10 (less the visual offset) to
    // the draw position; the box's own offset is 16 pixels here, so draw lower.
    EXPECT_EQ(run(*m, "return draw_thread(30)", &context, 40 * 256, 50 * 256), "0");
    const std::int32_t middle = 40 + m->visual_width() / 2 - 1;
    const std::int32_t top = 30 - m->visual_y_offset();
    EXPECT_EQ(target.bitmap().pixel({middle, top}) & 0xffffff, 0xffffffu);
    EXPECT_EQ(target.bitmap().pixel({middle, top - 1}), blank_pixel);
    EXPECT_EQ(target.bitmap().pixel({middle + 1, 49}) & 0xffffff, 0xffffffu);
    EXPECT_EQ(target.bitmap().pixel({middle + 2, 49}), blank_pixel);
    EXPECT_EQ(target.bitmap().pixel({middle, 50}), blank_pixel);

    // Sizes and places far outside the canvas draw what reaches it, without overflowing.
    TARVINE_IN_CHILD_PROCESS({
        EXPECT_EQ(run(*m, "return draw_bar(0, 0, 2147483647, 2147483647, 0x00FF00)", &context,
                      40 * 256, 50 * 256),
                  "0");
        EXPECT_EQ(target.bitmap().pixel({639, 479}) & 0xffffff, 0x00ff00u);
        EXPECT_EQ(target.bitmap().pixel({39, 479}), blank_pixel);
        EXPECT_EQ(
            run(*m, "return [draw_bar(-2147483647 - 1, 0, 4, 4, 0), draw_thread(-2147483647 - 1)]",
                &context, 40 * 256, 50 * 256),
            "[0, 0]");
    });
}

// Handlers call the monster built-ins by number, after the general ones.
TEST_F(MonsterMembers, BuiltinsNumberedAfterTheGeneralOnes) {
    const std::pair<const char*, std::int32_t> numbers[] = {
        {"player_is_below", 41}, {"draw_bar", 47}, {"event", 52}};
    for (const auto& [name, number] : numbers)
        EXPECT_EQ(monster_symbol_table().lookup(name, false, -1, false), number) << name;
}

// The compiler only logs a wrong count and cannot count arguments spread from a list, so a call
// short of arguments is refused before any is read.
TEST_F(MonsterMembers, ACallShortOfArgumentsIsRefused) {
    const draw_context context{};
    const monster_ref m = blank();
    for (const script_case& c : {
             script_case{"return draw_bar(1, 2, 3, *[4])",
                         "error: Invalid number of arguments for 'draw_bar'"},
             script_case{"return draw_thread(*[])",
                         "error: Invalid number of arguments for 'draw_thread'"},
         })
        EXPECT_EQ(run(*m, c.source, &context, 0, 0), c.outcome) << c.source;
}

TEST_F(MonsterMembers, ScriptsCreateMonstersWithTheirInitArgument) {
    const symbol_table table(false);
    const script_function f = testing::function_of(
        "a = create_monster(10, 20, \"keeper\", 4)\n"
        "b = create_monster_with_id(30, 40, 5, \"keeper\", [6])\n"
        "c = create_monster(1, 2, \"keeper\")\n"
        "return [a.aux0, a.x, a.y, a.flag_id, b.aux0, b.flag_id, c.aux0, b.hp]",
        table);
    GenericExecutionContext context(nullptr, 0);
    EXPECT_EQ(testing::outcome_of([&] { return f.run(context, {}); }),
              "[4, 10, 20, -1, [6], 5, 0, 3]");
    EXPECT_EQ(the_game().objects().size(), 3u);
    EXPECT_EQ(testing::outcome_of([&] {
                  return testing::function_of("return create_monster(1, 2, \"no_such\")", table)
                      .run(context, {});
              }).substr(0, 7),
              "error: ");
}

}  // namespace
}  // namespace tarvine::corvel
