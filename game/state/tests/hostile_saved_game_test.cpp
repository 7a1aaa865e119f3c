// Saved games changed by hand: each value that once crashed, hung or froze the game, or overflowed
// its arithmetic, in a saved game the test makes in the demo's crowded hall (or on a level
// without walls, where nothing ends a walk). What loads must be what was saved. Each is loaded
// and played in a forked child under a deadline and a memory cap, so that a fault fails the test
// with the field's name instead of taking the test program down.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "game/level/level_library.hpp"
#include "game/script/serialization/deserializer.hpp"
#include "game/script/serialization/object_stream.hpp"
#include "game/script/serialization/serializer.hpp"
#include "game/script/value.hpp"
#include "game/state/game_interaction.hpp"
#include "game/state/new_game.hpp"
#include "game/state/saved_game_file.hpp"
#include "game/state/tests/demo_game.hpp"
#include "game/state/tests/saved_game_play.hpp"
#include "game/world/effects/bubble.hpp"
#include "game/world/entities/game.hpp"
#include "game/world/heroine/player.hpp"
#include "game/world/monsters/monster.hpp"
#include "game/world/tests/cell_level.hpp"
#include "tarvine/testing/bounded_child.hpp"

namespace tarvine::corvel {
namespace {

constexpr std::int32_t hostile_max = std::numeric_limits<std::int32_t>::max();

// The heroine's own saved fields, in stream order.
enum heroine_field : int {
    hf_vx,
    hf_vy,
    hf_pose,
    hf_pose_timer,
    hf_facing,
    hf_spell_kind,
    hf_reserved,
    hf_beam_length,
    hf_water_ticks,
    hf_spell_timer,
    hf_spell_state,
    hf_aim,
};

// The crawler's saved hit points, their maximum, facing, vertical speed, state and frame.
enum crawler_field : int { cf_hp, cf_max_hp, cf_facing, cf_dy, cf_state, cf_frame };

using field_values = std::vector<std::pair<int, std::int32_t>>;

struct hostile_case {
    const char* field = "";  // what a failure names
    field_values heroine = {};
    field_values crawler = {};
    // On the game before it is saved, and on the loaded game as a script could set it.
    std::function<void(game&, Monster&)> before_save = {};
    std::function<void(game&)> after_load = {};
    const char* refusal = nullptr;  // the stream error expected, or none: it loads and plays
    // On a level without walls, that wraps round, instead of the hall: a walk ends nowhere.
    bool open_level = false;
};

// A floor all round a level that wraps: nothing stops a walk.
std::shared_ptr<const Level> hostile_open_level() {
    return testing::cell_level(
        {"........................................", "........................................",
         "........................................", "........................................",
         "........................................", "..E.....................................",
         "########################################"},
        "    wrap_h\n");
}

std::string hostile_varints(const std::vector<std::int32_t>& values) {
    std::string out;
    for (const std::int32_t v : values)
        object_stream::append_signed(out, v);
    return out;
}

// The saved bytes `from` replaced by the same fields with the case's values: once in the state.
void hostile_replace(std::string& bytes, std::vector<std::int32_t> fields,
                     const field_values& changes) {
    if (changes.empty())
        return;
    const std::string from = hostile_varints(fields);
    for (const auto& [index, v] : changes)
        fields[static_cast<std::size_t>(index)] = v;
    const std::size_t at = bytes.find(from);
    if (at == std::string::npos || bytes.find(from, at + 1) != std::string::npos)
        throw std::logic_error("the fields are not once in the saved game");
    bytes.replace(at, from.size(), hostile_varints(fields));
}

// The heroine standing in the hall with a crawler beside her, saved with the case's values, loaded
// and played; a message on standard error and a non-zero status for anything unexpected.
int hostile_child(const hostile_case& c) {
    game& state = testing::demo_game();
    const testing::unattended_world services(state);
    reset_for_new_game(state, 1, 0);
    state.points() = {20, 20, 10, 10};
    const std::shared_ptr<const Level> open = hostile_open_level();
    const level_finder find_level = [&](const std::string& name) {
        return name == "cells/hall" ? open : get_level(name);
    };
    testing::saved_game_play play(state, find_level);
    const std::string level = c.open_level ? "cells/hall" : "demo/bench_hall";
    if (!play.enter(level, c.open_level ? 2 : 1) || !state.get_player()) {
        std::fprintf(stderr, "%s: %s cannot be entered\n", c.field, level.c_str());
        return 2;
    }
    // Standing on the floor, as she walks there.
    play.run(40, 0);
    const monster_ref crawler = create_monster(320, c.open_level ? 180 : 380, "crawler", value());
    state.add_object(crawler.get());
    if (c.before_save)
        c.before_save(state, *crawler);
    const auto& her = dynamic_cast<const Player&>(*state.get_player());
    serializer out("savegame");
    serialize_state(state, out);
    out.write_string("");
    std::string body = out.bytes();
    hostile_replace(body,
                    {her.vx(), her.vy(), static_cast<std::int32_t>(her.pose()), her.pose_timer(),
                     her.facing(), her.spell_kind(), 0, her.beam_length(), her.water_ticks(),
                     her.spell_timer(), her.spell_state(), her.aim()},
                    c.heroine);
    hostile_replace(body,
                    {crawler->hp(), crawler->max_hp(), crawler->facing(), crawler->dy(),
                     crawler->state(), crawler->frame()},
                    c.crawler);
    state.end_game();
    try {
        deserializer in(body, "savegame");
        deserialize_state(state, in, find_level);
        std::string snapshot;
        in.read_string(snapshot);
    } catch (const deserializer::error& e) {
        if (c.refusal && std::string(e.what()) == c.refusal)
            return 0;
        std::fprintf(stderr, "%s: refused with \"%s\"\n", c.field, e.what());
        return 2;
    }
    if (c.refusal) {
        std::fprintf(stderr, "%s: loaded, where \"%s\" was expected\n", c.field, c.refusal);
        return 2;
    }
    // Read back as it was written.
    serializer loaded("savegame");
    serialize_state(state, loaded);
    loaded.write_string("");
    if (loaded.bytes() != body) {
        std::fprintf(stderr, "%s: loaded otherwise than saved, from byte %zu on\n", c.field,
                     testing::first_difference(loaded.bytes(), body));
        return 2;
    }
    if (c.after_load)
        c.after_load(state);
    play.run(100, 100);
    serializer again("savegame");
    serialize_state(state, again);
    return 0;
}

void expect_plays_safely(const hostile_case& c) {
    // The bounds are far beyond what the child needs (a few seconds and some tens of megabytes
    // above the parent's) and far below what the faults took: a hang never ends, a freeze took
    // gigabytes.
    const std::string fault = tarvine::testing::run_bounded_child([&] { return hostile_child(c); });
    if (!fault.empty())
        ADD_FAILURE() << "saved " << c.field << ": the game " << fault
                      << " (a crash's or a sanitizer's report is above)";
}

void hostile_table(const std::vector<hostile_case>& cases) {
    for (const hostile_case& c : cases) {
        SCOPED_TRACE(c.field);
        expect_plays_safely(c);
    }
}

// Values the game can hold, through play or through what scripts set: read back as written, and
// played without a fault.
TEST(HostileSavedGames, OutlandishValuesLoadAsWrittenAndPlay) {
    const auto points = [](player_points p) { return [p](game& g, Monster&) { g.points() = p; }; };
    constexpr std::int32_t hostile_min = std::numeric_limits<std::int32_t>::min();
    hostile_table({
        {.field = "heroine and crawler placed at 2^30 and -2^31",
         .before_save =
             [](game& g, Monster& crawler) {
                 g.get_player()->set_x(1 << 30);
                 g.get_player()->set_y(std::numeric_limits<std::int32_t>::min());
                 crawler.set_x(std::numeric_limits<std::int32_t>::min());
                 crawler.set_y(hostile_max);
             }},
        {.field = "heroine pose timer at the limit while falling",
         .heroine = {{hf_pose, 5}, {hf_pose_timer, hostile_max}}},
        {.field = "heroine spell timer at the limit in recovery",
         .heroine = {{hf_spell_state, 4}, {hf_spell_timer, hostile_max}}},
        {.field = "heroine water ticks below 0", .heroine = {{hf_water_ticks, -5}}},
        {.field = "mhp 2^31-1", .before_save = points({20, hostile_max, 10, 10})},
        {.field = "hp and mhp 400,000,000",
         .before_save = points({400'000'000, 400'000'000, 10, 10})},
        {.field = "hp, mhp, mp and mmp below 0", .before_save = points({-5, -7, hostile_min, -1})},
        {.field = "game frame at the limit",
         .before_save = [](game& g, Monster&) { g.set_frame(hostile_max); }},
        {.field = "game variable player_speed at the lowest number",
         .before_save =
             [](game& g, Monster&) {
                 g.game_var("player_speed") = std::numeric_limits<std::int32_t>::min();
             }},
        {.field = "crawler dy below -2^30", .crawler = {{cf_dy, -(1 << 30) - 100}}},
        {.field = "crawler frame at the limit", .crawler = {{cf_frame, hostile_max}}},
        {.field = "crawler hp and frame below 0 as a script sets them",
         .crawler = {{cf_hp, -5}, {cf_frame, -7}}},
        {.field = "crawler facing 5 as a script sets \"dir\"", .crawler = {{cf_facing, 5}}},
        {.field = "crawler placed at the far corner of 32 bits",
         .before_save =
             [](game&, Monster& m) {
                 m.set_x(hostile_max);
                 m.set_y(hostile_min);
             }},
        {.field = "heroine placed far below every level",
         .before_save = [](game& g, Monster&) { g.get_player()->set_y(1 << 30); }},
        // The game updates and draws what its list holds: a heroine listed twice is written once.
        {.field = "the heroine listed twice in the game's objects",
         .before_save = [](game& g, Monster&) { g.add_object(g.get_player()); }},
        {.field = "door timers at both ends",
         .before_save =
             [](game& g, Monster&) {
                 g.door_timers()[0] = hostile_max;
                 g.door_timers()[1] = hostile_min;
             }},
    });
}

// What scripts set after loading ("game.txt" sets the points; any script places objects) meets
// the same arithmetic and drawing.
TEST(HostileSavedGames, ScriptSetValuesPlay) {
    hostile_table({
        {.field = "mhp and mmp 2^31-1 set by a script",
         .after_load =
             [](game& g) {
                 g.points() = {hostile_max, hostile_max, hostile_max, hostile_max};
             }},
        {.field = "a bubble placed at pixel 2^29 by a script",
         .after_load = [](game& g) { g.add_object(new Bubble(1 << 29, 1 << 29)); }},
    });
}

// States that index the game's tables, or speeds and facings a tick cannot have, which the game
// never writes, are refused.
TEST(HostileSavedGames, StatesTheGameNeverWritesAreRefused) {
    hostile_table({
        {.field = "heroine pose 99",
         .heroine = {{hf_pose, 99}},
         .refusal = "saved heroine pose out of range"},
        {.field = "spell kind -4 while charging",
         .heroine = {{hf_spell_kind, -4}, {hf_spell_state, 1}},
         .refusal = "saved spell kind out of range"},
        {.field = "spell state 7",
         .heroine = {{hf_spell_state, 7}},
         .refusal = "saved spell state out of range"},
        {.field = "heroine aim 9",
         .heroine = {{hf_aim, 9}},
         .refusal = "saved heroine aim out of range"},
        {.field = "heroine facing 2^30 while a fire beam is cast",
         .heroine =
             {{hf_facing, 1 << 30}, {hf_spell_state, 3}, {hf_spell_kind, 5}, {hf_spell_timer, 9}},
         .refusal = "saved heroine facing out of range"},
        {.field = "heroine vx 2^30 while walking",
         .heroine = {{hf_vx, 1 << 30}, {hf_pose, 1}},
         .refusal = "saved heroine speed out of range"},
        {.field = "heroine vx 2^30 while walking where no wall stops her",
         .heroine = {{hf_vx, 1 << 30}, {hf_pose, 1}},
         .refusal = "saved heroine speed out of range",
         .open_level = true},
        {.field = "heroine vx -2^31 and vy 2^31-1 where no wall stops her",
         .heroine = {{hf_vx, std::numeric_limits<std::int32_t>::min()}, {hf_vy, hostile_max}},
         .refusal = "saved heroine speed out of range",
         .open_level = true},
        {.field = "heroine beam length 2^30",
         .heroine = {{hf_beam_length, 1 << 30}},
         .refusal = "saved beam length out of range"},
        {.field = "crawler state 16",
         .crawler = {{cf_state, 16}},
         .refusal = "monster state out of range"},
    });
}

}  // namespace
}  // namespace tarvine::corvel
