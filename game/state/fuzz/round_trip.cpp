// Saved games the game can always read back: a level of the demo data is entered, and scripts
// that the input chooses set members and call built-ins with values at the edges (the 32-bit
// limits, negatives, long and odd strings, lists, nested lists, the world's own objects) on every
// kind of object the game saves, between ticks that play the heroine with keys held. Then the
// game is saved, loaded and saved again: the load must not refuse, and the two saves (the
// snapshot in them too) must be byte for byte the same. A state the writer itself refuses (more
// memory than the reader allows) is no finding: the game tells the player so instead of saving.
//
// An input is a program of bytes: each step's first byte chooses what it does, the next ones its
// target and values; running out of bytes ends it. Past the steps that play ticks come those that
// build objects holding one another, cycles and chains of 50,000 lists among them. The demo data
// is read from "res/" beside the program. Any input is a program, so the saved games and data
// files beside its own seeds ("round_trip_*") in the shared seeds folder are played too.
//
// Each input is played after the same other game, played to the title: what one game leaves in
// the process must not change the next one's save.
//
// With ROUND_TRIP_SAY set, each input that saves prints its level, its objects, the size of its
// save and the kinds in it, to see which kinds the seeds reach. With ROUND_TRIP_KEEP set to a
// file's name, each input that saves writes its saved game there, as the game writes its file: a
// seed of the saved-game harness that a program here builds.
//
// Counted references never free cycles, so leak checks are off:
//   ASAN_OPTIONS=detect_leaks=0 fuzz_round_trip -max_total_time=300 -close_fd_mask=2
//   -rss_limit_mb=4096 CORPUS game/state/fuzz/seeds

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "game/level/level_library.hpp"
#include "game/script/generic_execution_context.hpp"
#include "game/script/script_function.hpp"
#include "game/script/script_memory.hpp"
#include "game/script/serialization/deserializer.hpp"
#include "game/script/symbol_table.hpp"
#include "game/script/token.hpp"
#include "game/script/tokenizer.hpp"
#include "game/state/new_game.hpp"
#include "game/state/saved_game_file.hpp"
#include "game/state/tests/saved_game_play.hpp"
#include "game/ui/font.hpp"
#include "game/world/effects/beam.hpp"
#include "game/world/effects/cloud.hpp"
#include "game/world/effects/door.hpp"
#include "game/world/effects/fire_attack.hpp"
#include "game/world/effects/frost_particle.hpp"
#include "game/world/effects/lightning.hpp"
#include "game/world/effects/missile.hpp"
#include "game/world/entities/game.hpp"
#include "game/world/play/world_kinds.hpp"
#include "tarvine/app/user_data.hpp"
#include "tarvine/fs/compound_archive.hpp"
#include "tarvine/libs/sdl/sdl_platform.hpp"
#include "tarvine/testing/temp_dir.hpp"

namespace {

using namespace tarvine::corvel;

struct round_trip_level {
    const char* name;
    std::int32_t entry;
};

constexpr round_trip_level round_trip_levels[] = {
    {"demo/street", 0}, {"demo/den", 0},       {"demo/yard", 1},   {"demo/bench_hall", 1},
    {"demo/shop", 0},   {"demo/overland", 18}, {"demo/cellar", 2},
};

constexpr std::int64_t round_trip_numbers[] = {
    0,
    1,
    -1,
    2,
    3,
    5,
    7,
    8,
    15,
    16,
    17,
    31,
    32,
    63,
    64,
    127,
    128,
    255,
    256,
    999,
    1000,
    65535,
    65536,
    -1000,
    (std::int64_t{1} << 23) - 640,
    std::int64_t{1} << 23,
    (std::int64_t{1} << 24) - 1,
    std::int64_t{1} << 24,
    -(std::int64_t{1} << 24),
    (std::int64_t{1} << 28) - 1,
    std::int64_t{1} << 28,
    -(std::int64_t{1} << 28),
    std::int64_t{1} << 30,
    -(std::int64_t{1} << 30),
    std::numeric_limits<std::int32_t>::max(),
    std::numeric_limits<std::int32_t>::max() - 1,
    std::numeric_limits<std::int32_t>::min(),
    std::numeric_limits<std::int32_t>::min() + 1,
};

// String literals as the script reads them.
constexpr const char* round_trip_texts[] = {
    "\"\"",
    "\"a\"",
    "\"Hello, said the toad.\"",
    "\"{ff0000:red} and {{braces}}\"",
    "\"\\n\\n\\n\"",
    "\"line one\\nline two that is a good deal longer than the bubble is wide, so it wraps\"",
    "\"\xe9\xff\xc3\"",
    "\"toad\"",
    "\"demo\"",
    "\"GOLD_COIN\"",
};

constexpr const char* round_trip_lists[] = {
    "[]",
    "[1, [2, [3, []]], \"x\"]",
    "[[], [[]], [[[]]]]",
    "[player(), get_objects()]",
    "get_objects()",
    "[(-2147483647 - 1), 2147483647, \"\"]",
};

constexpr const char* round_trip_monsters[] = {"toad", "crawler", "warden", "cre0704b"};
constexpr const char* round_trip_items[] = {"HEALING_POTION", "MANA_POTION",
                                            "GOLD_COIN",      "RING_REAPER",
                                            "RING_SPEED",     "RING_ICE",
                                            "RING_FIRE",      "RING_LIGHT",
                                            "ICE_MAGIC",      "ELECTRICAL_MAGIC",
                                            "FIRE_MAGIC",     "SHADOW_MAGIC",
                                            "OLD_KEY",        "MEDALLION_WATER_BREATHING"};
constexpr const char* round_trip_missiles[] = {"SNOWBALL",  "SPARK",       "FLAME_DART",
                                               "DARK_BOLT", "LIGHT_SPARK", "ACID_SPIT"};
constexpr const char* round_trip_particles[] = {"blood", "gib", "ash", "spark", "frozen_shard"};
constexpr const char* round_trip_entity_members[] = {"x",        "y",  "flag_id", "flag",
                                                     "radiance", "hp", "mp"};
constexpr const char* round_trip_monster_members[] = {"state", "dx", "dir",  "speed", "dy",
                                                      "frame", "hp", "aux0", "aux1"};
constexpr const char* round_trip_variables[] = {"player_speed",
                                                "player_power",
                                                "player_resistance",
                                                "player_stealth",
                                                "player_phase",
                                                "player_morph",
                                                "player_radiance",
                                                "player_shadow",
                                                "chapter",
                                                "difficulty",
                                                "overland_player_x",
                                                "overland_player_y",
                                                "overland_player_dir",
                                                "quest"};

template <typename T, std::size_t N>
constexpr std::size_t round_trip_count(const T (&)[N]) {
    return N;
}

class round_trip_bytes {
public:
    round_trip_bytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    bool done() const { return at_ >= size_; }
    std::uint8_t next() { return at_ < size_ ? data_[at_++] : 0; }
    std::size_t pick(std::size_t n) { return next() % n; }

    template <typename T, std::size_t N>
    const T& choose(const T (&table)[N]) {
        return table[pick(N)];
    }

    std::string number() {
        const std::int64_t v = choose(round_trip_numbers);
        // A digit-only number beyond 32 bits does not parse: the lowest is made from the next.
        if (v == std::numeric_limits<std::int32_t>::min())
            return "(-2147483647 - 1)";
        return std::to_string(v);
    }

    // Any kind of value a script holds.
    std::string value() {
        const std::size_t kind = pick(4);
        switch (kind) {
            case 0:
            case 1:
                return number();
            case 2:
                return choose(round_trip_texts);
            default:
                return choose(round_trip_lists);
        }
    }

    std::string quoted(const char* name) { return std::string("\"") + name + "\""; }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

void set_up_once() {
    static const bool done = [] {
        // Entering a level records the furthest chapter in the settings: in a scratch directory,
        // removed when the program ends.
        static const tarvine::testing::temp_dir user(std::filesystem::temp_directory_path(),
                                                     "fuzz_round_trip-");
        tarvine::set_user_data_dir(user.path());
        static testing::unattended_world scripts(the_game());
        const std::string base = tarvine::sdl::get_base_path();
        for (const char* archive : {"res/res00p", "res/res00"})
            tarvine::fs::global_compound_archive().add_res_archive(base + archive);
        register_world_kinds();
        default_font_name = "VeraSeBd.ttf";
        return true;
    }();
    (void)done;
}

// Runs the text as a script of the game with no object of its own; its errors are the script's.
void round_trip_run(const std::string& text) {
    static const symbol_table table(false);
    try {
        std::vector<token> tokens;
        tokenize_script(text, tokens, "round_trip");
        const script_function f =
            compile_function(table, tokens.data(), &tokens.back(), std::vector<tarvine::qstring>{});
        GenericExecutionContext context(nullptr, value());
        f.run(context, {});
    } catch (const std::exception&) {
        // A script error stops the script, as in the game.
    }
}

// The template with each "{x}" filled from the input, left to right: {n} a number, {v} any
// value, {t} a text, {i} an item, {m} a monster, {s} a missile, {p} a particle, {e} a member of
// every object, {k} a monster's member, {g} a game variable, {o} an object of the game as "o"
// (the heroine when the game has none), {b} a 0 or a 1.
std::string round_trip_fill(round_trip_bytes& in, std::string_view pattern) {
    std::string out;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] != '{' || i + 2 >= pattern.size() || pattern[i + 2] != '}') {
            out += pattern[i];
            continue;
        }
        switch (pattern[i + 1]) {
            case 'n':
                out += in.number();
                break;
            case 'v':
                out += in.value();
                break;
            case 't':
                out += in.choose(round_trip_texts);
                break;
            case 'i':
                out += in.quoted(in.choose(round_trip_items));
                break;
            case 'm':
                out += in.quoted(in.choose(round_trip_monsters));
                break;
            case 's':
                out += in.quoted(in.choose(round_trip_missiles));
                break;
            case 'p':
                out += in.quoted(in.choose(round_trip_particles));
                break;
            case 'e':
                out += in.choose(round_trip_entity_members);
                break;
            case 'k':
                out += in.choose(round_trip_monster_members);
                break;
            case 'g':
                out += in.choose(round_trip_variables);
                break;
            case 'o':
                out += "l = get_objects()\nif l.length > 0:\n    o = l[" +
                       std::to_string(in.next()) + " % l.length]\nelse:\n    o = player()\n";
                break;
            case 'b':
                out += std::to_string(in.pick(2));
                break;
            default:
                out.append(pattern.substr(i, 3));
                break;
        }
        i += 2;
    }
    return out;
}

// A list nested as deep as the input asks, up to 2,400 lists, as "x".
std::string round_trip_nested(round_trip_bytes& in) {
    const std::size_t outer = 1 + in.pick(40);
    const std::size_t inner = 1 + in.pick(60);
    const auto zeros = [](std::size_t n) {
        std::string list = "[0";
        for (std::size_t i = 1; i < n; ++i)
            list += ", 0";
        return list + "]";
    };
    return "x = []\nfor a in " + zeros(outer) + ":\n    for b in " + zeros(inner) +
           ":\n        x = [x]\n";
}

// What each step does, by its first byte.
constexpr const char* round_trip_steps[] = {
    "{o}o.{e} = {v}",
    "{o}o.{k} = {v}",
    "{o}o.{k} = {v}",
    "${g} = {n}",
    "mhp = {n}\nmmp = {n}\nplayer().hp = {n}\nplayer().mp = {n}",
    "set_flag({n})\nclear_level_flags({t})\nopen_door({n})",
    "set_overlay_text({t}, {n})\nset_room({t}, {n})",
    "player_receive({i}, {n})\nplayer_equip({i})\nplayer_unequip({i})",
    "create_monster_with_id({n}, {n}, {n}, {m}, {v})",
    "p = player()\ncreate_corpse(p.x, p.y, {n}, {n}, {n}, \"corpses\", 0)\n"
    "create_item(p.x + {n}, p.y, {n}, {i}, {n}, {n}, {n})",
    "create_transfer_point({n}, {n}, {n}, {t}, {n})\ncreate_boat({n}, {n})\n"
    "create_dragon({n}, {n})",
    // A monster beside the heroine does what its handlers do.
    "p = player()\nm = create_monster(p.x + {n}, p.y, \"toad\", 0)\n"
    "m.launch_missile({s}, {n}, {n}, {n}, {n})\nm.emit_particle({p}, {n}, {n}, {n}, {n})\n"
    "m.launch_fire_attack()\nm.launch_light_beam({n}, {n})\nm.drop_item({i}, {n})",
    "{o}o.speak({t}, {n})",
    "{o}o.speak({t}, {n}, player(), {n}, {v}, {v}, {v})",
    "m = create_monster(player().x, player().y, \"toad\", 0)\nm.aux{b} = x",
    "save_game_state()",
    "m = create_monster(player().x + {n}, player().y, {m}, {v})\nm.aux0 = {v}\nm.aux1 = {v}\n"
    "m.{k} = {v}",
};

// Shapes of objects holding one another that play and scripts make, by a first byte past the
// ticks' two: a list holding itself, a monster in a list its own aux holds, the game's objects
// (the bolts among them with the creatures they struck) in a monster and in a list, and a chain
// of 50,000 lists (round_trip_chain).
constexpr const char* round_trip_shapes[] = {
    "x = [{v}]\nx.append(x)\nm = create_monster(player().x + {n}, player().y, {m}, 0)\n"
    "m.aux{b} = x",
    "m = create_monster(player().x + {n}, player().y, {m}, 0)\nm.aux{b} = [m, {v}]",
    "l = get_objects()\nm = create_monster(player().x + {n}, player().y, {m}, 0)\nm.aux0 = l\n"
    "m.aux1 = [l, m]",
    "m = create_monster(player().x, player().y, \"toad\", 0)\nm.aux{b} = x",
};

// 50 x 50 x 20 = 50,000 lists, one in another, as "x"; when the input says so, the innermost
// holds the outermost, and the chain is a cycle.
std::string round_trip_chain(round_trip_bytes& in) {
    const auto zeros = [](std::size_t n) {
        std::string list = "[0";
        for (std::size_t i = 1; i < n; ++i)
            list += ", 0";
        return list + "]";
    };
    return "b = []\nx = b\nfor a in " + zeros(50) + ":\n    for c in " + zeros(50) +
           ":\n        for d in " + zeros(20) + ":\n            x = [x]\nif " +
           std::to_string(in.pick(2)) + ":\n    b.append(x)\n";
}

// The ticks one input may play, so that an input takes a fraction of a second.
constexpr int round_trip_most_ticks = 160;

// One step of the program; false when nothing is left to do.
bool round_trip_step(round_trip_bytes& in, testing::saved_game_play& play, int& ticks) {
    if (in.done())
        return false;
    constexpr std::size_t steps = round_trip_count(round_trip_steps);
    const std::size_t step = in.pick(steps + 2 + round_trip_count(round_trip_shapes));
    if (step >= steps + 2) {
        const std::size_t shape = step - steps - 2;
        std::string text = shape == 3 ? round_trip_chain(in) : std::string();
        text += round_trip_fill(in, round_trip_shapes[shape]);
        round_trip_run(text);
        return true;
    }
    if (step >= steps) {
        // Ticks, with the input idle and then with keys held.
        // Held, the keys walk for 40 ticks, then cast each spell for 15.
        const int idle = std::min(static_cast<int>(in.pick(32)), round_trip_most_ticks - ticks);
        const int held =
            std::min(static_cast<int>(in.pick(128)), round_trip_most_ticks - ticks - idle);
        play.run(idle, held);
        ticks += idle + held;
        return true;
    }
    std::string text = step == 14 ? round_trip_nested(in) : std::string();
    text += round_trip_fill(in, round_trip_steps[step]);
    round_trip_run(text);
    if (step == 15)
        play.run(1, 0);  // the snapshot is taken at the next tick
    return true;
}

// The attacks of the heroine's spells and of monsters, beside her: those that live only a few
// ticks are saved in the midst of their flight too.
void round_trip_add_attacks(game& state) {
    const entity_ref& her = state.get_player();
    const std::int32_t x = fine_to_pixel(her->x());
    const std::int32_t y = fine_to_pixel(her->y());
    state.add_object(new frost_particle(x + 24, y - 8, 512, -64, 20, true, 1));
    state.add_object(new lightning(x + 24, y - 16, 2, 12, 1));
    state.add_object(new FireAttack(x - 40, y + 16, 6));
    state.add_object(new Beam(x + 16, y, Beam::fire, 2));
    state.add_object(new cloud(x, y, 16));
    state.add_object(new Missile("SPARK", x - 24, y - 8, -6, 0, 2));
}

bool round_trip_refused_by_writer(const std::exception& e) {
    // What the writer refuses too, and tells the player about, rather than saving.
    const std::string_view why = e.what();
    return why == deserializer::over_memory_budget || why == "Saved game file too large";
}

// Frames drawn into a few pixels, every 20th and the last of each run: the harness looks for
// what is saved, which drawing changes only where it caches, and a frame now and then shows that.
class round_trip_play : public testing::saved_game_play {
public:
    explicit round_trip_play(game& state) : saved_game_play(state, {}, {32, 24}) { draw_every(20); }
};

// The game played before each input, to the title: it leaves behind what a game may (points,
// variables, flags, an overlay and a place name, speech, a monster whose handler failed, lists
// that hold themselves, the random sequence drawn on, faults logged once).
void play_another_game(game& state) {
    reset_for_new_game(state, 2, 1);
    state.points() = {7, 90, 3, 40};
    {
        round_trip_play play(state);
        if (play.enter("demo/den", 0) && state.get_player()) {
            round_trip_run(
                "$player_shadow = 5\n$player_speed = 90\nset_flag(3)\nopen_door(2)\n"
                "set_overlay_text(\"From the game before\", 900)\nset_room(\"Elsewhere\", 4)\n"
                "p = player()\nm = create_monster(p.x + 40, p.y, \"cre0704b\", [1])\n"
                "x = [m]\nx.append(x)\nm.aux0 = x\nm.speak(\"Still here?\", 600)\n"
                "create_monster(p.x - 40, p.y, \"toad\", 0)\nplayer_receive(\"GOLD_COIN\", 9)");
            round_trip_add_attacks(state);
            play.run(6, 40);
        }
    }
    state.end_game();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    set_up_once();
    game& state = the_game();
    const std::size_t held_before = script_memory::held();
    play_another_game(state);
    round_trip_bytes in(data, size);
    reset_for_new_game(state, static_cast<std::int32_t>(in.pick(3)), 0);
    state.points() = {20, 20, 10, 10};
    {
        round_trip_play play(state);
        const round_trip_level& level = in.choose(round_trip_levels);
        if (!play.enter(level.name, level.entry) || !state.get_player()) {
            state.end_game();
            return 0;
        }
        // The kinds that only saved games bring into a level, and the attacks.
        const entity_ref& her = state.get_player();
        state.add_object(new door(fine_to_pixel(her->x()) + 40, fine_to_pixel(her->y()), -1, 0,
                                  false, "demo/shop", 0, "demo/street"));
        round_trip_add_attacks(state);
        int ticks = 0;
        for (int steps = 0; steps < 48 && state.in_progress() && round_trip_step(in, play, ticks);
             ++steps) {
        }
        if (state.in_progress() && state.get_player()) {
            round_trip_add_attacks(state);
            play.run(1, 0);
        }
    }
    if (!state.in_progress()) {
        state.end_game();
        return 0;
    }
    const std::string first = testing::saved_form(state);
    if (const char* keep = std::getenv("ROUND_TRIP_KEEP"))
        std::ofstream(keep, std::ios::binary) << first;
    if (std::getenv("ROUND_TRIP_SAY")) {
        std::fprintf(stderr,
                     "ROUND_TRIP scripts held %zu bytes before; level %s, %zu objects, %zu bytes "
                     "saved:",
                     held_before, state.current_level_name().c_str(), state.objects().size(),
                     first.size());
        for (const char* kind : {"beam", "bubble", "cloud", "corpse", "door", "fire_attack",
                                 "inventory_object", "missile", "monster", "frost_particle",
                                 "lightning", "particle", "player", "overland_player", "boat",
                                 "dragon", "transfer_point", "list_object", "string_object"})
            if (first.find(kind) != std::string::npos)
                std::fprintf(stderr, " %s", kind);
        std::fprintf(stderr, "\n");
    }
    std::string difference;
    try {
        difference = testing::saved_again_differs(state, first);
    } catch (const std::exception& e) {
        if (round_trip_refused_by_writer(e)) {
            state.end_game();
            return 0;
        }
        std::fprintf(stderr, "The game refused what it saved: %s\n", e.what());
        std::abort();
    }
    if (!difference.empty()) {
        std::fprintf(stderr, "Saved, loaded and saved again, the game differs in %s\n",
                     difference.c_str());
        std::abort();
    }
    state.end_game();
    return 0;
}
