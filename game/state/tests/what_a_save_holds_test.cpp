// What scripts grow that a saved game holds: the level flags of every level they name, the
// minimap's rooms, the game variables, the flags of the objects they make, and the strings and
// lists they keep. Filled by scripts as far as they go, each stops with a script error that
// names what could not be kept, and the game still saves, takes its snapshot (a second copy of
// all of it), saves again and loads back; the largest state of each table saves and loads back
// too. What scripts hold of the game's objects and lists inside one another, however deep and
// in whatever order they build it, and a loaded game whose play moves such a chain deeper, save,
// load and save again to the same bytes. Each game plays in a child with bounded memory: without
// the bounds the tables grow without end.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "game/script/generic_execution_context.hpp"
#include "game/script/list_object.hpp"
#include "game/script/script_function.hpp"
#include "game/script/script_memory.hpp"
#include "game/script/symbol_table.hpp"
#include "game/script/tokenizer.hpp"
#include "game/state/new_game.hpp"
#include "game/state/saved_game.hpp"
#include "game/state/saved_game_names.hpp"
#include "game/state/tests/hall_game_child.hpp"
#include "game/state/tests/large_states.hpp"
#include "game/state/tests/saved_game_play.hpp"
#include "game/ui/tests/loop_test_support.hpp"
#include "game/world/entities/game.hpp"
#include "game/world/entities/saved_tables.hpp"
#include "game/world/monsters/monster.hpp"
#include "tarvine/fs/compound_archive.hpp"
#include "tarvine/fs/path.hpp"
#include "tarvine/testing/bounded_child.hpp"
#include "tarvine/testing/log_capture.hpp"
#include "tarvine/testing/temp_dir.hpp"

namespace tarvine::corvel {
namespace {

using tarvine::log_capture;

const char* const full_game_name = "full";

// A new game in the demo's hall, its snapshot taken, in a child of its own.
void in_hall_game(const std::filesystem::path& dir, const std::function<void(game&)>& body) {
    tarvine::testing::child_bounds bounds;
    bounds.memory_cap = std::size_t{1} << 30;
    bounds.deadline = std::chrono::seconds(300);
    testing::in_hall_game(dir, full_game_name, bounds, body);
}

script_function holds_script(const std::string& text, const std::vector<qstring>& parameters) {
    static const symbol_table table(false);
    std::vector<token> tokens;
    tokenize_script(text, tokens, "test");
    return compile_function(table, tokens.data(), &tokens.back(), parameters);
}

// Runs the script again and again, with the arguments for each run, until it raises: the error,
// or empty when it ran `runs` times without one.
std::string run_until_refused_holding(const script_function& f,
                                      const std::function<std::vector<value>(int)>& arguments,
                                      int runs) {
    for (int run = 0; run < runs; ++run) {
        GenericExecutionContext context(nullptr, value());
        try {
            f.run(context, arguments(run));
        } catch (const std::exception& e) {
            return e.what();
        }
    }
    return {};
}

// What a saved game of the full game takes: its state and its snapshot, from the file.
std::string full_file() {
    return saved_game_path(full_game_name).read();
}

std::size_t full_file_size() {
    // Measured, not read: the file of a large state is megabytes.
    const auto size = saved_game_path(full_game_name).file_size();
    if (!size)
        ADD_FAILURE() << "the saved game was not written";
    return size ? static_cast<std::size_t>(size->size) : 0;
}

// Saved to quit on, the snapshot taken of the same state, saved again (the file now holds the
// state twice) and loaded back: what the game held is what it holds again.
void saves_and_loads_back_full(game& state) {
    const log_capture log;
    ASSERT_NO_THROW(game_saves().save_and_wait()) << game_saves().trouble();
    game_saves().take_state_snapshot();
    ++state.variable("quest");
    ASSERT_NO_THROW(game_saves().save_and_wait()) << game_saves().trouble();
    EXPECT_EQ(log.texts_from(4), std::vector<std::string>{});
    const std::size_t file = full_file_size();
    EXPECT_LE(file, max_saved_game_bytes);
    const std::size_t tables = state.saved_table_bytes();
    const std::size_t variables = state.game_vars().size();
    const std::size_t objects = state.objects().size();
    state.end_game();
    ASSERT_TRUE(game_saves().load_saved_game(full_game_name)) << game_saves().load_error();
    EXPECT_EQ(state.saved_table_bytes(), tables);
    EXPECT_EQ(state.game_vars().size(), variables);
    EXPECT_EQ(state.objects().size(), objects);
    ASSERT_TRUE(game_saves().restore_state_snapshot());
    std::printf("a saved game of %.1f MB, its tables taking %.1f MB\n",
                static_cast<double>(file) / 1e6, static_cast<double>(tables) / 1e6);
}

// Names of 16 KiB made a hundred a run: "run" + two letters + the long text.
const char* const named_by_the_hundred_runs =
    "letters = [\"a\", \"b\", \"c\", \"d\", \"e\", \"f\", \"g\", \"h\", \"i\", \"j\"]\n"
    "for a in letters:\n"
    "    for b in letters:\n"
    "        NAMED\n";

std::string long_name_text() {
    return std::string(16 << 10, 'n');
}

TEST(WhatASaveHolds, ScriptsThatFillItAreStoppedNamingWhatAndTheGameSaves) {
    const std::string filled =
        "cannot be kept: the game variables, level flags, minimap rooms "
        "and map cells a saved game holds would take more than 6912 KiB";
    static_assert(saved_tables::room == std::size_t{6912} << 10);
    // What fills the tables first; then every other way of growing them finds them full.
    const struct {
        const char* what;
        const char* call;
        const char* refused;
    } fillers[] = {
        {"minimap rooms", "set_room(run + a + b + long, 0)", "Minimap room 0 of 'run"},
    };
    const struct {
        const char* what;
        const char* script;
        std::string refused;
    } then[] = {
        {"level flags",
         "t = [0, 1, 2, 3, 4, 5, 6, 7, 8, 9]\n"
         "for a in t:\n    for b in t:\n        for c in t:\n            for d in t:\n"
         "                set_flag(100000000 + a * 1000 + b * 100 + c * 10 + d)\n",
         "Level flag 1000"},
        {"a game variable", "$a_variable_no_script_set = 1\n",
         "Game variable 'a_variable_no_script_set' " + filled},
        {"a minimap room", "set_room(long + \"z\", 0)\n", "Minimap room 0 of 'nnnn"},
        {"a monster made with a flag", "create_monster_with_id(200, 300, 123456789, \"toad\")\n",
         "Level flag 123456789 of level 'demo/bench_hall' " + filled},
        {"a flag set on an object", "player().flag_id = 123456790\n",
         "Level flag 123456790 of level 'demo/bench_hall' " + filled},
    };
    const tarvine::testing::temp_dir dir;
    for (const auto& filler : fillers) {
        SCOPED_TRACE(filler.what);
        in_hall_game(dir.path(), [&](game& state) {
            std::string text = named_by_the_hundred_runs;
            text.replace(text.find("NAMED"), 5, filler.call);
            const script_function fill = holds_script(text, {qstring("long"), qstring("run")});
            // Each run adds 1.6 MB; the room is filled in five.
            const std::string refused = run_until_refused_holding(
                fill,
                [](int run) {
                    return std::vector<value>{value(long_name_text()),
                                              value("run" + std::to_string(run))};
                },
                20);
            EXPECT_EQ(refused.rfind(filler.refused, 0), 0u)
                << "the tables grew past their room: " << refused.substr(0, 200);
            EXPECT_NE(refused.find(filled), std::string::npos) << refused.substr(0, 200);
            EXPECT_LE(state.saved_table_bytes(), saved_tables::room);
            EXPECT_GT(state.saved_table_bytes(), saved_tables::room - (std::size_t{20} << 10));
            const std::size_t objects = state.objects().size();
            for (const auto& step : then) {
                SCOPED_TRACE(step.what);
                const std::string error = run_until_refused_holding(
                    holds_script(step.script, {qstring("long")}),
                    [](int) { return std::vector<value>{value(long_name_text())}; }, 1);
                EXPECT_EQ(error.rfind(step.refused, 0), 0u) << error.substr(0, 200);
                EXPECT_NE(error.find(filled), std::string::npos) << error.substr(0, 200);
                EXPECT_LE(state.saved_table_bytes(), saved_tables::room);
            }
            EXPECT_EQ(state.objects().size(), objects) << "a monster was made past the room";
            saves_and_loads_back_full(state);
        });
    }
}

// A toad keeps strings of a kilobyte in a list until the scripts' budget is spent; the tables
// full beside it, the game saves, takes its snapshot and loads back with both.
TEST(WhatASaveHolds, ValuesKeptToTheBudgetBesideFullTablesSaveAndLoadBack) {
    const tarvine::testing::temp_dir dir;
    in_hall_game(dir.path(), [](game& state) {
        std::string text = named_by_the_hundred_runs;
        text.replace(text.find("NAMED"), 5, "set_room(run + a + b + long, 0)");
        run_until_refused_holding(
            holds_script(text, {qstring("long"), qstring("run")}),
            [](int run) {
                return std::vector<value>{value(long_name_text()),
                                          value("run" + std::to_string(run))};
            },
            20);
        const monster_ref toad = create_monster(200, 300, "toad", value());
        state.add_object(toad.get());
        toad->set_attribute(qstring("aux0"), value(new list_object()));
        const script_function keep = holds_script(
            "s = \"0123456789abcdef\"\n"
            "t = [0, 1, 2, 3, 4, 5, 6, 7, 8, 9]\n"
            "for a in [0, 1, 2, 3, 4, 5]:\n    s = s + s\n"
            "for a in t:\n    for b in t:\n        for c in t:\n"
            "            m.aux0.append(s + \"!\")\n",
            {qstring("m")});
        const std::string refused = run_until_refused_holding(
            keep, [&](int) { return std::vector<value>{value(toad)}; }, 100);
        EXPECT_EQ(refused.rfind("Script memory budget exceeded", 0), 0u)
            << "the toad kept more than the scripts may: " << refused;
        const auto* kept = dynamic_cast<const list_object*>(toad->aux0().object.get());
        ASSERT_NE(kept, nullptr);
        EXPECT_GT(kept->elements.size(), script_memory::budget / 1024 * 3 / 4);
        saves_and_loads_back_full(state);
    });
}

// A toad keeps every item a script makes in a list, far more than a level holds: those made once
// the level is full are kept outside it, and a save would write them all. The script is refused
// as the game comes to hold as many world objects as scripts may make, naming the item; the level
// being full is logged once; and the game saves, takes its snapshot and loads back with all of it.
TEST(WhatASaveHolds, ObjectsScriptsKeepOutsideTheLevelStopAtWhatTheGameHolds) {
    const tarvine::testing::temp_dir dir;
    in_hall_game(dir.path(), [](game& state) {
        const monster_ref toad = create_monster(200, 300, "toad", value());
        state.add_object(toad.get());
        toad->set_attribute(qstring("aux0"), value(new list_object()));
        // A list of a thousand items a run, so that what scripts keep would hold more than ten
        // times what the game may: a saved game of that many would be refused.
        const script_function keep = holds_script(
            "t = [0, 1, 2, 3, 4, 5, 6, 7, 8, 9]\n"
            "l = []\nm.aux0.append(l)\n"
            "for a in t:\n    for b in t:\n        for c in t:\n"
            "            l.append(create_item(200, 300, -1, \"MANA_POTION\"))\n",
            {qstring("m")});
        const log_capture log;
        const std::string refused = run_until_refused_holding(
            keep, [&](int) { return std::vector<value>{value(toad)}; }, 300);
        EXPECT_EQ(refused,
                  "Item 'MANA_POTION' cannot be made: the game holds 21000 world objects, in its "
                  "level or kept by scripts, and scripts make none past 21000")
            << "the scripts kept more world objects than a saved game takes";
        EXPECT_EQ(log.texts_from(4),
                  std::vector<std::string>{"Level 'demo/bench_hall' holds 20000 objects, as many "
                                           "as a level may: no more are added"});
        EXPECT_EQ(state.entity_count(), game::script_entity_limit);
        saves_and_loads_back_full(state);
        EXPECT_EQ(state.entity_count(), game::script_entity_limit)
            << "a game loaded counts otherwise than the game that saved it";
    });
}

// The largest of each table the game keeps: the game variables a script names, the map cells of
// a large map, flags in eight levels, a level full of toads.
TEST(WhatASaveHolds, TheLargestStatesOfEachTableSaveAndLoadBack) {
    using testing::large_table;
    const tarvine::testing::temp_dir dir;
    for (const large_table table :
         {large_table::variables, large_table::cells, large_table::flags, large_table::objects}) {
        SCOPED_TRACE(testing::large_table_name(table));
        in_hall_game(dir.path(), [&](game& state) {
            testing::grow_large_table(state, table);
            EXPECT_LE(state.saved_table_bytes(), saved_tables::room)
                << "a state the game does not reach";
            saves_and_loads_back_full(state);
        });
    }
}

// A figure of this process's memory from the kernel, in KiB ("VmStk": how far the main thread's
// stack has grown; "VmHWM": the most it has had resident).
std::size_t process_kib(const std::string& field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.starts_with(field + ":"))
            return std::stoul(line.substr(field.size() + 1));
    return 0;
}

// Compared whole, not shown: a deep state's file takes megabytes.
void expect_saved_as(const game& state, const std::string& file, const char* when) {
    const std::string again = testing::saved_form(state);
    EXPECT_TRUE(again == file) << when << ", the game saves " << again.size()
                               << " bytes, differing from the " << file.size()
                               << " bytes it loaded from at byte "
                               << testing::first_difference(again, file);
}

// Its snapshot taken of the state as it is, saved as the pause menu saves it, loaded back as
// "Play game" loads it and saved again; then gone back to its snapshot and saved again: each
// time the same bytes.
void saved_loaded_and_saved_again(game& state) {
    const log_capture log;
    game_saves().take_state_snapshot();
    ASSERT_NO_THROW(game_saves().save_and_wait()) << game_saves().trouble();
    ASSERT_EQ(game_saves().trouble(), "");
    EXPECT_EQ(log.texts_from(4), std::vector<std::string>{});
    const std::string file = full_file();
    const std::size_t objects = state.objects().size();
    state.end_game();
    ASSERT_TRUE(game_saves().load_saved_game(full_game_name)) << game_saves().load_error();
    EXPECT_EQ(state.objects().size(), objects);
    expect_saved_as(state, file, "loaded");
    ASSERT_TRUE(game_saves().restore_state_snapshot());
    expect_saved_as(state, file, "gone back to its snapshot");
    std::printf("a saved game of %.2f MB; the stack grown to %zu KiB, at most %.0f MB resident\n",
                static_cast<double>(file.size()) / 1e6, process_kib("VmStk"),
                static_cast<double>(process_kib("VmHWM")) / 1e3);
}

// A kind of monster made for a test: the demo's toad, its update doing `also` after its own.
void write_toad_kind(const std::filesystem::path& data, const std::string& name,
                     const std::string& also) {
    std::string text = fs::global_compound_archive().read_text("monsters/toad.txt");
    const std::string update = "on update:\n    apply_gravity()\n";
    const std::size_t at = text.find(update);
    ASSERT_NE(at, std::string::npos) << "the demo's toad has another update:\n" << text;
    text.insert(at + update.size(), "    " + also + "\n");
    std::filesystem::create_directories(data / "monsters");
    std::ofstream(data / "monsters" / (name + ".txt")) << text;
}

// The demo's toad, its update keeping in aux0 what is near it (itself among them), sits in the
// street for 10,000 ticks (200 s of play): every update runs to its end, and the game saves.
TEST(WhatScriptsHold, AToadKeepingWhatIsNearItPlaysOnAndSaves) {
    const tarvine::testing::temp_dir dir;
    const tarvine::testing::temp_dir data;
    in_hall_game(dir.path(), [&](game& state) {
        ASSERT_NO_FATAL_FAILURE(write_toad_kind(
            data.path(), "keeper", "aux0 = get_objects_in(x - 64, y - 64, x + 64, y + 64)"));
        fs::global_compound_archive().add_dir_archive(data.str());
        testing::saved_game_play play(state);
        ASSERT_TRUE(play.enter("demo/street", 0));
        const entity_ref& her = state.get_player();
        const monster_ref toad =
            create_monster(fine_to_pixel(her->x()) + 40, fine_to_pixel(her->y()), "keeper", {});
        state.add_object(toad.get());
        const log_capture log;
        const std::int32_t first_tick = state.get_frame();
        play.draw_every(1000);
        play.run(10'000, 0);
        EXPECT_EQ(state.get_frame() - first_tick, 10'000) << "the game stopped playing";
        const std::vector<std::string> errors = log.texts_from(4);
        EXPECT_TRUE(errors.empty()) << errors.size() << " errors, the first: " << errors[0];
        const auto* near = dynamic_cast<const list_object*>(toad->aux0().object.get());
        ASSERT_NE(near, nullptr) << "the toad's update kept nothing";
        EXPECT_NE(std::find(near->elements.begin(), near->elements.end(), value(toad)),
                  near->elements.end())
            << "the toad is not among what is near it";
        saved_loaded_and_saved_again(state);
    });
}

// How deep the first monster of the game nests lists in aux0, each the first element of the one
// before.
int lists_nested_in_first_monster(const game& state) {
    for (const entity_ref& e : state.objects())
        if (const auto* m = dynamic_cast<const Monster*>(e.get())) {
            int depth = 0;
            for (const auto* l = dynamic_cast<const list_object*>(m->aux0().object.get()); l;
                 l = l->elements.empty()
                         ? nullptr
                         : dynamic_cast<const list_object*>(l->elements[0].object.get()))
                ++depth;
            return depth;
        }
    return 0;
}

// Numbers from 0 below n, for a script's loops.
value numbers_below(std::int32_t n) {
    std::vector<value> numbers;
    for (std::int32_t i = 0; i < n; ++i)
        numbers.emplace_back(i);
    return value(new list_object(std::move(numbers)));
}

// What scripts build that holds the game's objects, and lists, inside one another, each as a
// modder writes it: the states the game writes a long chain of objects for, whatever order it
// meets them in, and states the statements' order builds the other way round. Each script runs
// to its end, or to the scripts' memory budget, and the game saves them.
TEST(WhatScriptsHold, WhatScriptsBuildOfObjectsAndListsSaves) {
    const std::string boss_and_minions =
        "boss = create_monster(320, 300, \"toad\", 0)\n"
        "ms = []\n"
        "for i in steps:\n"
        "    ms.append(create_monster(40 + i * 5, 300, \"toad\", 0))\n";
    const struct {
        const char* what;
        std::string script;  // `steps` holds the numbers below this many
        std::int32_t steps;
        // What stops the script, or empty when it runs to its end.
        std::string stopped;
        std::vector<std::string> logged = {};
    } cases[] = {
        {"10 toads each keeping the game's objects, 200 passes over them",
         "toads = []\n"
         "for i in [0, 1, 2, 3, 4, 5, 6, 7, 8, 9]:\n"
         "    toads.append(create_monster(100 + i * 40, 300, \"toad\", 0))\n"
         "for pass in steps:\n"
         "    for t in toads:\n"
         "        t.aux0 = get_objects()\n",
         200,
         {}},
        {"100 toads each holding the list of all",
         "ms = []\n"
         "for i in steps:\n"
         "    ms.append(create_monster(40 + i * 5, 300, \"toad\", 0))\n"
         "for m in ms:\n"
         "    m.aux0 = ms\n",
         100,
         {}},
        {"a boss given its 100 minions, then each minion the boss",
         boss_and_minions + "boss.aux0 = ms\nfor m in ms:\n    m.aux0 = boss\n",
         100,
         {}},
        {"each of 100 minions given the boss, then the boss its minions",
         boss_and_minions + "for m in ms:\n    m.aux0 = boss\nboss.aux0 = ms\n",
         100,
         {}},
        {"a chain of 20,000 monsters, each holding the next",
         "m = create_monster(40, 300, \"toad\", 0)\n"
         "for i in steps:\n"
         "    next = create_monster(40 + i % 560, 300, \"toad\", 0)\n"
         "    m.aux0 = next\n"
         "    m = next\n",
         19'999,
         {},
         // The last of them is kept outside the level, by the one before it.
         {"Level 'demo/bench_hall' holds 20000 objects, as many as a level may: no more are "
          "added"}},
        {"a chain of 10,000 monsters, each holding a list of the next",
         "m = create_monster(40, 300, \"toad\", 0)\n"
         "for i in steps:\n"
         "    next = create_monster(40 + i % 560, 300, \"toad\", 0)\n"
         "    m.aux0 = [next]\n"
         "    m = next\n",
         9'999,
         {}},
        {"a list appended to itself",
         "m = create_monster(320, 300, \"toad\", 0)\n"
         "l = [1]\n"
         "l.append(l)\n"
         "m.aux0 = l\n",
         1,
         {}},
        {"19,000 monsters, each holding the one before in a list, and in another a list of it "
         "and itself",
         // Two loops over 190 numbers: a list of 19,000 would take the room of 1,400 monsters.
         "prev = create_monster(40, 300, \"toad\", 0)\n"
         "for a in steps:\n"
         "    for b in steps:\n"
         "        if a * 190 + b < 18999:\n"
         "            m = create_monster(40 + b * 3, 300, \"toad\", 0)\n"
         "            m.aux0 = [prev]\n"
         "            m.aux1 = [[prev], m]\n"
         "            prev = m\n",
         190,
         {}},
        {"a list nested as deep as the scripts' memory allows",
         "m = create_monster(320, 300, \"toad\", 0)\n"
         "m.aux0 = []\n"
         "for a in steps:\n"
         "    for b in steps:\n"
         "        m.aux0 = [m.aux0]\n",
         1000, "Script memory budget exceeded"},
    };
    const tarvine::testing::temp_dir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        in_hall_game(dir.path(), [&](game& state) {
            const log_capture log;
            const std::string stopped = run_until_refused_holding(
                holds_script(c.script, {qstring("steps")}),
                [&](int) { return std::vector<value>{numbers_below(c.steps)}; }, 1);
            EXPECT_TRUE(c.stopped.empty() ? stopped.empty() : stopped.starts_with(c.stopped))
                << "the script was stopped: " << stopped;
            EXPECT_EQ(log.texts_from(4), c.logged);
            std::printf("%s: %zu objects in the level, lists nested %d deep in the first\n", c.what,
                        state.objects().size(), lists_nested_in_first_monster(state));
            saved_loaded_and_saved_again(state);
        });
    }
}

// A saved game in which monster B, first among the objects, holds lists nested 998 deep, the
// deepest of them the 999th object from the top, and monster A, later, holds a list of B. It
// loads; B's update ends it, and A still holds it: the game now meets B inside A's list, three
// objects down, and the lists it holds with it. The game saves, and loads what it saved.
TEST(WhatScriptsHold, ALoadedGameWhoseChainPlayMovesDeeperSaves) {
    const tarvine::testing::temp_dir dir;
    const tarvine::testing::temp_dir data;
    in_hall_game(dir.path(), [&](game& state) {
        ASSERT_NO_FATAL_FAILURE(write_toad_kind(data.path(), "dying", "die()"));
        fs::global_compound_archive().add_dir_archive(data.str());
        const monster_ref b = create_monster(200, 300, "dying", {});
        const monster_ref a = create_monster(260, 300, "toad", {});
        state.add_object(b.get());
        state.add_object(a.get());
        value lists(new list_object());
        for (int nested = 1; nested < 998; ++nested)
            lists = value(new list_object(std::vector<value>{lists}));
        b->set_attribute(qstring("aux0"), lists);
        a->set_attribute(qstring("aux0"), value(new list_object(std::vector<value>{value(b)})));
        ASSERT_NO_THROW(game_saves().save_and_wait()) << game_saves().trouble();
        state.end_game();
        ASSERT_TRUE(game_saves().load_saved_game(full_game_name)) << game_saves().load_error();
        const auto monster_named = [&](const char* name) -> const Monster* {
            for (const entity_ref& e : state.objects())
                if (const auto* m = dynamic_cast<const Monster*>(e.get()))
                    if (m->description().name == name)
                        return m;
            return nullptr;
        };
        const Monster* loaded_a = monster_named("toad");
        ASSERT_NE(loaded_a, nullptr);
        ASSERT_NE(monster_named("dying"), nullptr);
        {
            testing::saved_game_play play(state);
            play.run(2, 0);
        }
        ASSERT_EQ(monster_named("dying"), nullptr) << "B did not die";
        const auto* holds_b = dynamic_cast<const list_object*>(loaded_a->aux0().object.get());
        ASSERT_NE(holds_b, nullptr);
        ASSERT_NE(dynamic_cast<const Monster*>(holds_b->elements[0].object.get()), nullptr);
        saved_loaded_and_saved_again(state);
    });
}

}  // namespace
}  // namespace tarvine::corvel
