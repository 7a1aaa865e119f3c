// What builds up while the game runs stays bounded, tried as a modder's data would try it: crowds
// of monsters in one spot (copies that fall, a room's entry that makes twenty thousand, a saved
// game of them), a handler that runs out of steps every tick, one that plays a cutscene every
// tick, and a monster that hoards lists in its member. Each runs in a child under a deadline and a
// memory cap that notes how far the game got, so that a freeze or a flood fails naming what grew.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "game/gfx/tests/canvas_picture.hpp"
#include "game/items/inventory.hpp"
#include "game/items/item_table.hpp"
#include "game/level/level_library.hpp"
#include "game/script/script_memory.hpp"
#include "game/script/serialization/deserializer.hpp"
#include "game/script/serialization/serializer.hpp"
#include "game/state/game_interaction.hpp"
#include "game/state/saved_game.hpp"
#include "game/state/saved_game_file.hpp"
#include "game/world/effects/inventory_object.hpp"
#include "game/world/entities/game.hpp"
#include "game/world/entities/saved_tables.hpp"
#include "game/world/monsters/monster.hpp"
#include "game/world/tests/game_run.hpp"
#include "game/world/tests/table_bytes.hpp"
#include "tarvine/fs/compound_archive.hpp"
#include "tarvine/testing/bounded_child.hpp"
#include "tarvine/testing/fixed_log_clock.hpp"
#include "tarvine/testing/log_capture.hpp"
#include "tarvine/testing/temp_dir.hpp"

namespace tarvine::corvel {
namespace {

using tarvine::testing::child_bounds;
using tarvine::testing::child_notes;

// Files of the test's own (monsters, areas) in a scratch directory mounted after the demo data.
struct build_up_files {
    void write(const std::string& name, const std::string& text) const {
        std::filesystem::create_directories((dir / name).parent_path());
        std::ofstream(dir / name) << text;
    }
    void mount() const { fs::global_compound_archive().add_dir_archive(dir.str()); }

    const tarvine::testing::temp_dir dir;
};

// The running game in the benchmarks' hall (one screen, a floor, the heroine at its left), in a
// bounded child: each tick drawn as a frame, the objects counted in the child's notes.
// Its `hooks` save nothing and take no snapshot unless they are the game's own, which save in the
// child's own per-user directory.
void in_the_hall(const build_up_files& files, const child_bounds& bounds,
                 const std::function<void(testing::game_run&, const std::function<void()>&)>& body,
                 const world_hooks& hooks = testing::unsaved_world_hooks()) {
    testing::in_running_game([&](testing::fake_clock&) {
        files.mount();
        TARVINE_IN_BOUNDED_CHILD_NOTING(bounds, notes, {
            testing::game_run run(hooks);
            tarvine::testing::canvas_target target;
            run.state().points() = {100, 100, 100, 100};
            ASSERT_TRUE(run.runner().change_level("demo/bench_hall", 1));
            const auto tick = [&] {
                run.tick();
                run.frame().draw(run.frame().make_draw_context(256));
                notes.note("tick " + std::to_string(run.state().get_frame()) + ": " +
                           std::to_string(run.state().objects().size()) +
                           " objects, the scripts holding " +
                           std::to_string(script_memory::held() >> 20) + " MiB");
            };
            body(run, tick);
        });
    });
}

std::size_t monsters_in(const game& state) {
    std::size_t n = 0;
    for (const entity_ref& e : state.objects())
        n += dynamic_cast<const Monster*>(e.get()) != nullptr;
    return n;
}

const char* const build_up_full_line =
    "Level 'demo/bench_hall' holds 20000 objects, as many as a level may: no more are added";

// Each copy asks every tick whether anything lies under its feet (and would fall), and makes a
// copy of itself where it stands: the world doubles each tick, every copy in one spot. Without
// bounded box queries the question cost the square of the crowd, and the game froze at some twenty
// thousand.
TEST(BuildUp, CopiesStandingInOneSpotFillTheLevelToItsBoundAndTheGamePlaysOn) {
    build_up_files files;
    files.write("monsters/faller.txt",
                "on update:\n    apply_gravity()\n    create_monster(x, y, \"faller\")\n");
    in_the_hall(files, {}, [](testing::game_run& run, const std::function<void()>& tick) {
        const log_capture log;
        // Its box 32 pixels square around it: standing on the floor.
        run.state().add_object(create_monster(320, 13 * 32 - 16, "faller", 0));
        for (int i = 0; i < 20; ++i)
            tick();
        EXPECT_EQ(run.state().objects().size(), game::object_limit);
        EXPECT_EQ(log.texts_from(4), std::vector<std::string>{build_up_full_line});
        // All stand where the first stood.
        const entity_ref& last = run.state().objects().back();
        EXPECT_EQ(last->x(), pixel_to_fine(320));
        EXPECT_EQ(last->bottom(), 13 * 32);
    });
}

// A room whose entry makes thirty thousand toads at one spot: the entry stops at the level's
// bound, the heroine comes in beside them, and the game plays on with the crowd.
TEST(BuildUp, ARoomEntryThatMakesAToadCrowdInOneSpotStopsAtTheBound) {
    build_up_files files;
    std::string entry = "        l = [0, 0, 0, 0, 0, 0, 0, 0, 0, 0]\n";
    for (int depth = 0; depth < 4; ++depth)
        entry += std::string(8 + 4 * depth, ' ') + "for x" + std::to_string(depth) + " in l:\n";
    for (int toads = 0; toads < 3; ++toads)
        entry += std::string(24, ' ') + "create_monster(320, 300, \"toad\")\n";
    files.write("areas/crowd.txt",
                "room hall:\n    layer demo_bench_hall primary\n    on entry:\n" + entry);
    in_the_hall(files, {}, [](testing::game_run& run, const std::function<void()>& tick) {
        const log_capture log;
        ASSERT_TRUE(run.runner().change_level("crowd/hall", 1));
        EXPECT_EQ(monsters_in(run.state()), game::object_limit);
        EXPECT_NE(run.state().get_player(), nullptr);
        for (int i = 0; i < 10; ++i)
            tick();
        EXPECT_EQ(monsters_in(run.state()), game::object_limit);
        EXPECT_EQ(run.state().objects().size(), game::object_limit + 1);
        EXPECT_EQ(log.texts_from(4),
                  std::vector<std::string>{"Level 'crowd/hall' holds 20000 objects, as many as a "
                                           "level may: no more are added"});
    });
}

// A saved game of a level full of toads standing in one spot loads and plays.
TEST(BuildUp, ASavedGameOfAToadCrowdInOneSpotLoadsAndPlays) {
    build_up_files files;
    in_the_hall(files, {}, [](testing::game_run& run, const std::function<void()>& tick) {
        game& state = run.state();
        while (!state.full())
            state.add_object(create_monster(320, 300, "toad", 0));
        std::string saved;
        {
            serializer out("savegame");
            serialize_state(state, out);
            out.write_string(state.state_snapshot());
            saved = out.bytes();
        }
        state.end_game();
        deserializer in(saved, "savegame");
        deserialize_state(state, in, get_level);
        ASSERT_TRUE(state.in_progress());
        EXPECT_EQ(monsters_in(state), game::object_limit - 1);
        const std::int32_t frame = state.get_frame();
        for (int i = 0; i < 10; ++i)
            tick();
        EXPECT_EQ(state.get_frame(), frame + 10);
        EXPECT_EQ(monsters_in(state), game::object_limit - 1);
    });
}

// A toad whose update runs out of steps on every tick: cut three ticks in a row, its handler is
// switched off for it, said once, and the other scripts of the tick, which it left no steps, run
// again.
TEST(BuildUp, AHandlerThatRunsOutOfStepsTickAfterTickIsSwitchedOff) {
    build_up_files files;
    std::string runaway = "on update:\n    l = [0, 0, 0, 0, 0, 0, 0, 0, 0, 0]\n";
    for (int depth = 0; depth < 8; ++depth)
        runaway += std::string(4 + 4 * depth, ' ') + "for x" + std::to_string(depth) + " in l:\n";
    runaway += std::string(36, ' ') + "spun = 1\n";
    files.write("monsters/runaway.txt", runaway);
    files.write("monsters/counter.txt", "on update:\n    $counted = $counted + 1\n");
    in_the_hall(files, {}, [](testing::game_run& run, const std::function<void()>& tick) {
        const log_capture log;
        run.state().add_object(create_monster(200, 300, "runaway", 0));
        run.state().add_object(create_monster(400, 300, "counter", 0));
        for (int i = 0; i < 20; ++i)
            tick();
        const std::string cut = "Exception in monster 'runaway' event '0': Script budget exceeded.";
        EXPECT_EQ(log.texts_from(4),
                  (std::vector<std::string>{
                      cut,
                      "The scripts of level 'demo/bench_hall' took more than " +
                          std::to_string(script_share::tick_steps) +
                          " steps in one tick: 1 of their runs were skipped",
                      cut, cut,
                      "Monster 'runaway' at (200, 300): its 'update' handler ran out of steps on 3 "
                      "ticks in a row and is switched off"}));
        // Skipped on the three ticks the runaway took whole.
        EXPECT_EQ(run.state().variable("counted"), 17);
    });
}

// A monster whose update plays a cutscene: on every tick, the game would show nothing else, and
// after three in a row its handler is switched off, said once; on every other tick it plays on.
TEST(BuildUp, AHandlerThatPlaysACutsceneTickAfterTickIsSwitchedOff) {
    build_up_files files;
    files.write("cutscenes/aside.txt", "advance 2\n");
    files.write("monsters/every.txt",
                "on update:\n    $played = $played + 1\n    play_cutscene(\"aside\")\n");
    files.write("monsters/alternate.txt",
                "on update:\n    if game_frame() % 2 == 0:\n"
                "        $played = $played + 1\n"
                "        play_cutscene(\"aside\")\n");
    const struct {
        const char* monster;
        std::int32_t played;
        std::vector<std::string> logged;
    } cases[] = {
        {"every",
         3,
         {"Monster 'every' at (320, 300): its 'update' handler played the cutscene 'aside' on 3 "
          "ticks in a row and is switched off"}},
        {"alternate", 10, {}},
    };
    for (const auto& c : cases)
        in_the_hall(files, {}, [&](testing::game_run& run, const std::function<void()>& tick) {
            SCOPED_TRACE(c.monster);
            const log_capture log;
            run.state().add_object(create_monster(320, 300, c.monster, 0));
            for (int i = 0; i < 20; ++i)
                tick();
            EXPECT_EQ(run.state().variable("played"), c.played);
            EXPECT_EQ(log.texts_from(4), c.logged);
            EXPECT_EQ(monsters_in(run.state()), 1u) << "the game did not come back whole";
        });
}

// A toad that keeps a list in its member and appends to it each tick, within its steps: the
// list stops at what scripts may keep, each further append is refused and logged with the
// monster's name, and the game goes on.
TEST(BuildUp, AMonsterThatHoardsInItsMemberIsStoppedAtTheScriptsBudget) {
    build_up_files files;
    std::string hoarder =
        "on init:\n    aux0 = []\non update:\n    l = [0, 0, 0, 0, 0, 0, 0, 0, 0, 0]\n";
    for (int depth = 0; depth < 5; ++depth)
        hoarder += std::string(4 + 4 * depth, ' ') + "for x" + std::to_string(depth) + " in l:\n";
    hoarder += std::string(24, ' ') + "aux0.append([x0, x1])\n";
    files.write("monsters/hoarder.txt", hoarder);
    child_bounds bounds;
    bounds.memory_cap = std::size_t{768} << 20;
    in_the_hall(files, bounds, [](testing::game_run& run, const std::function<void()>& tick) {
        const log_capture log;
        run.state().add_object(create_monster(320, 300, "hoarder", 0));
        const std::int32_t frame = run.state().get_frame();
        for (int i = 0; i < 40; ++i)
            tick();
        EXPECT_EQ(run.state().get_frame(), frame + 40);
        const std::vector<std::string> errors = log.texts_from(4);
        ASSERT_FALSE(errors.empty()) << "the hoard grew without a word";
        EXPECT_EQ(errors.front().rfind("Exception in monster 'hoarder' event '0': Script memory "
                                       "budget exceeded",
                                       0),
                  0u)
            << errors.front();
        EXPECT_LE(script_memory::held(), script_memory::budget);
    });
}

// A monster whose update makes a toad in a full level, and so gets 0, and tells it to die: the
// log says what was done to which value, a few times in the level, and then how many more.
TEST(BuildUp, AHandlerThatCallsAMethodOnTheZeroOfAFullLevelIsToldWhatAndWhereAndFolded) {
    build_up_files files;
    files.write("monsters/maker.txt",
                "on update:\n    m = create_monster(x, y, \"toad\")\n    m.die()\n");
    in_the_hall(files, {}, [](testing::game_run& run, const std::function<void()>& tick) {
        const log_capture log;
        game& state = run.state();
        state.add_object(create_monster(200, 300, "maker", 0));
        while (!state.full())
            state.add_object(create_monster(320, 300, "toad", 0));
        for (int i = 0; i < 5; ++i)
            tick();
        log_stretch_end();
        const std::string died =
            "Exception in monster 'maker' event '0': Scripting error (die() "
            "called on the integer 0 on line 3)";
        EXPECT_EQ(log.texts_from(4),
                  (std::vector<std::string>{
                      "Level 'demo/bench_hall' holds 20000 objects, as many as a level may: no "
                      "more are added",
                      died, died, died, "... and 2 more like this: " + died}));
    });
}

// A toad whose update sets a new level flag on every tick, each refused once the tables a saved
// game holds are full, each error naming another flag: written a few times in the level, then
// counted, the count written as the level is left (she stayed in it long enough for the log's
// stretch to end); the next level writes them afresh.
TEST(BuildUp, AHandlerRefusedTickAfterTickNamingAnotherNumberEachTimeIsFoldedInTheLog) {
    build_up_files files;
    files.write("monsters/flagger.txt", "on update:\n    $n = $n + 1\n    set_flag($n)\n");
    in_the_hall(files, {}, [](testing::game_run& run, const std::function<void()>& tick) {
        game& state = run.state();
        // The count of runs, made while there is room; game variables with long names then fill
        // the tables at once.
        std::int32_t& runs = state.variable("n");
        runs = 1000000;
        for (int i = 0; state.saved_table_bytes() <= saved_tables::room; ++i)
            state.variable(std::string(64 << 10, 'v') + std::to_string(i)) = 1;
        const auto refusal = [&](std::int32_t flag) {
            return "Exception in monster 'flagger' event '0': Level flag " + std::to_string(flag) +
                   " of level 'demo/bench_hall' cannot be kept: the game variables, level flags, "
                   "minimap rooms and map cells a saved game holds would take more than 6912 KiB";
        };
        tarvine::testing::moved_log_clock clock;
        const log_capture log;
        std::vector<std::string> expected;
        for (int level = 0; level < 2; ++level) {
            state.add_object(create_monster(200, 300, "flagger", 0));
            const std::int32_t first = runs + 1;
            for (int i = 0; i < 200; ++i)
                tick();
            ASSERT_GE(runs - first + 1, 200);
            for (int i = 0; i < log_repeats_written; ++i)
                expected.push_back(refusal(first + i));
            const std::int32_t last = runs;
            clock.advance(log_stretch_least_seconds);
            ASSERT_TRUE(run.runner().change_level("demo/bench_hall", 1));
            expected.push_back("... and " + std::to_string(last - first + 1 - log_repeats_written) +
                               " more like this: " + log_quote(refusal(last)));
        }
        const std::vector<std::string> errors = log.texts_from(4);
        EXPECT_EQ(errors.size(), expected.size())
            << "the refusals of one handler, each naming another flag, were not folded";
        EXPECT_EQ(errors, expected);
    });
}

// The tables filled by scripts to within a few long names of their share, the rest left to what
// a script asks for next.
void fill_tables_near_the_scripts_share(game& state, std::size_t left) {
    const std::string name(16 << 10, 'v');
    for (int i = 0;
         state.saved_table_bytes() + saved_tables::variable(name) + 8 + left <= saved_tables::room;
         ++i)
        state.variable(name + std::to_string(i)) = 1;
}

// What the den's map codes bring in, as each object is: its kind, its item and count, by the
// flags of the den's cells (x + 4096 y) * 8 that each holds.
std::vector<std::string> den_objects(game& state) {
    std::vector<std::string> found;
    for (const entity_ref& e : state.objects()) {
        const std::int32_t flag = e->flag_id();
        if (flag != (10 + 4096 * 9) * 8 && flag != (5 + 4096 * 12) * 8 &&
            flag != (16 + 4096 * 12) * 8)
            continue;
        if (const auto* item = dynamic_cast<const InventoryObject*>(e.get()))
            found.push_back(state.get_inventory().table()[item->item()].name + " " +
                            std::to_string(item->count()));
        else if (const auto* monster = dynamic_cast<const Monster*>(e.get()))
            found.push_back(monster->description().name);
    }
    std::sort(found.begin(), found.end());
    return found;
}

// A monster sets new level flags every tick until the scripts' share of the tables is full and
// it is refused; the heroine then goes into the den, whose entry shows its minimap room and whose
// map codes bring in the purse, the fire magic and the toad, each holding its cell's flag: play's
// share keeps room for what a level's own data sets. Saved and loaded, the den holds them still.
TEST(BuildUp, AMonsterThatFillsTheScriptsShareOfTheTablesLeavesTheDenItsObjects) {
    build_up_files files;
    files.write("monsters/flagger.txt",
                "on update:\n"
                "    for a in [0, 1, 2, 3, 4, 5, 6, 7, 8, 9]:\n"
                "        for b in [0, 1, 2, 3, 4, 5, 6, 7, 8, 9]:\n"
                "            $n = $n + 1\n"
                "            set_flag($n)\n");
    in_the_hall(files, {}, [&](testing::game_run& run, const std::function<void()>& tick) {
        game& state = run.state();
        state.set_game_name("den");
        state.variable("n") = 1000000;
        fill_tables_near_the_scripts_share(state, 16 << 10);
        const log_capture log;
        state.add_object(create_monster(200, 300, "flagger", 0));
        run.tick_until([&] { return !log.texts_from(4).empty(); }, 100);
        const std::vector<std::string> refused = log.texts_from(4);
        ASSERT_EQ(refused.size(), 1u);
        EXPECT_EQ(refused[0].rfind("Exception in monster 'flagger' event '0': Level flag ", 0), 0u);
        EXPECT_NE(refused[0].find(" of level 'demo/bench_hall' cannot be kept: the game "
                                  "variables, level flags, minimap rooms and map cells a saved "
                                  "game holds would take more than 6912 KiB"),
                  std::string::npos)
            << refused[0];
        EXPECT_GT(state.saved_table_bytes() + saved_tables::flag(0), saved_tables::room)
            << "the monster stopped short of the scripts' share";

        ASSERT_TRUE(run.runner().change_level("demo/den", 0));
        for (int i = 0; i < 5; ++i)
            tick();
        // The monster, let go of as the heroine left, plays its last tick in the den.
        std::vector<std::string> den_refused;
        for (const std::string& line : log.texts_from(4))
            if (!line.starts_with("Exception in monster 'flagger'"))
                den_refused.push_back(line);
        EXPECT_EQ(den_refused, std::vector<std::string>{}) << "the den's own data was refused";
        const std::vector<std::string> in_the_den = {"FIRE_MAGIC 1", "GOLD_COIN 50", "toad"};
        EXPECT_EQ(den_objects(state), in_the_den);
        EXPECT_EQ(state.minimap().state().current_name(), "demo");
        EXPECT_LE(state.saved_table_bytes(), saved_tables::level_data_room);

        ASSERT_NO_THROW(game_saves().save_and_wait()) << game_saves().trouble();
        state.end_game();
        ASSERT_TRUE(game_saves().load_saved_game("den")) << game_saves().load_error();
        EXPECT_EQ(state.current_level_name(), "demo/den");
        EXPECT_EQ(den_objects(state), in_the_den) << "saved and loaded";
    });
}

// A level filled to its 20,000 objects, then left for the den by the game's own change of level:
// nothing of the level left counts against the den, whose purse, fire magic and toad are made.
TEST(BuildUp, TheLevelEnteredAfterAFullOneMakesItsOwnObjects) {
    build_up_files files;
    in_the_hall(files, {}, [&](testing::game_run& run, const std::function<void()>& tick) {
        game& state = run.state();
        while (!state.full())
            state.add_object(create_monster(320, 300, "toad", 0));
        const log_capture log;
        state.enter_level("demo/den", 0);
        for (int i = 0; i < 5; ++i)
            tick();
        ASSERT_EQ(state.current_level_name(), "demo/den");
        EXPECT_EQ(den_objects(state),
                  (std::vector<std::string>{"FIRE_MAGIC 1", "GOLD_COIN 50", "toad"}))
            << "the objects of the level left counted against the den's own";
        EXPECT_EQ(log.texts_from(4), std::vector<std::string>{});
    });
}

// The flag that a map code's handler gives the object it brings in is the level's own data: kept
// past the scripts' share up to 7104 KiB of the tables, and refused past that, so that the last
// 64 KiB stay for what nothing refuses (the view's map cells, the game's own variables).
TEST(BuildUp, AMapCodesFlagIsKeptUpTo7104KiBOfTheTablesAndRefusedPast) {
    build_up_files files;
    files.write(
        "areas/purse.txt",
        "on map_code 0x50:\n    create_item(x, y, flag_id, \"GOLD_COIN\", 50)\n    return 0\n"
        "on map_code 0x51:\n    return 0\n"
        "on map_code 0x52:\n    return 0\n"
        "room den:\n    layer demo_den primary\n");
    // The den's purse lies in cell (10, 9); its level has no flags before.
    constexpr std::int32_t purse_flag = (10 + 4096 * 9) * 8;
    const std::size_t takes = saved_tables::level("purse/den") + saved_tables::flag(purse_flag);
    const struct {
        const char* tables;
        std::size_t filled;
        bool kept;
    } cases[] = {
        {"with room for the flag to the byte", saved_tables::level_data_room - takes, true},
        {"a byte short of it", saved_tables::level_data_room - takes + 1, false},
    };
    for (const auto& c : cases)
        in_the_hall(files, {}, [&](testing::game_run& run, const std::function<void()>&) {
            SCOPED_TRACE(c.tables);
            game& state = run.state();
            // The hall's map cells, which the change of level lets go of, go first: the tables
            // then hold what they were filled to as the purse's cell comes into view, the first
            // of the den's.
            state.triggered_cells().clear();
            testing::fill_tables_to(state, c.filled);
            const log_capture log;
            ASSERT_TRUE(run.runner().change_level("purse/den", 0));
            const auto purses =
                std::count_if(state.objects().begin(), state.objects().end(),
                              [](const entity_ref& e) { return e->flag_id() == purse_flag; });
            EXPECT_EQ(purses, c.kept ? 1 : 0);
            const std::string refused =
                "Exception in level handler 'map code 0x50' of level 'purse/den': Level flag " +
                std::to_string(purse_flag) +
                " of level 'purse/den' cannot be kept: the game variables, level flags, minimap "
                "rooms and map cells a saved game holds would take more than 7104 KiB";
            EXPECT_EQ(log.texts_from(4),
                      c.kept ? std::vector<std::string>{} : std::vector<std::string>{refused});
            EXPECT_LE(state.saved_table_bytes(), saved_tables::most);
        });
}

// The name of a room of the area "long", numbered, that makes its level's name as long as one may
// be.
std::string long_room_name(int room) {
    const std::string number = std::to_string(room);
    // With "long/", 255 bytes.
    return "r" + number + std::string(249 - number.size(), 'x');
}

// The saves and snapshots of a walk as the game's hooks ask for them: made and written while
// `written`; else each only weighed, at the moment it is asked for, by the count the reader
// applies to the tables, the one thing the walk grows (a save of the full tables and its check
// took a second of the sanitized build: hundreds of them, minutes). What would be refused is
// kept, by its room.
struct walk_saves {
    world_hooks hooks(game& state) {
        world_hooks h = default_game_hooks();
        h.end_of_tick_saves = [this, &state](const save_request& asked) {
            if (asked.snapshot || asked.save) {
                ++this->asked;
                if (state.saved_table_bytes() > saved_tables::most)
                    refusals.push_back(std::string(asked.snapshot ? "a snapshot" : "a save") +
                                       " in room " + std::to_string(room) + ": the tables take " +
                                       std::to_string(state.saved_table_bytes()) + " bytes");
            }
            if (written)
                game_saves().points().end_of_tick(asked);
        };
        return h;
    }

    // Whether the room's save point is taken and its file made.
    bool done() const {
        return !game_saves().points().taking() && !game_saves().points().file_owed();
    }

    bool written = false;
    int room = 0;
    int asked = 0;
    std::vector<std::string> refusals;
};

// The scripts' share of the tables full and the level's own data to its bound, the heroine goes
// through hundreds of rooms of long names: each level entered added its name among the flags,
// which nothing refused, until no save or snapshot could be made. The save of each room she
// enters, the snapshot its entry asks for, stays within what the reader takes; the first room's
// and the last's are written, with nothing refused, and the last loads.
TEST(BuildUp, HundredsOfLongLevelNamesBesideFullTablesLeaveEverySaveAndSnapshotMade) {
    constexpr int rooms = 300;
    build_up_files files;
    std::string area;
    for (int room = 0; room < rooms; ++room) {
        area += "room " + long_room_name(room) +
                ":\n    layer demo_bench_hall primary\n    entry 1 right\n    on entry:\n"
                "        save_game_state()\n        set_room(\"demo\", 0)\n";
        // The first room's entry fills play's share with minimap rooms of names of 4 KiB, up to
        // its bound.
        if (room == 0)
            area +=
                "        s = \"n\"\n"
                "        for a in [0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11]:\n"
                "            s = s + s\n"
                "        t = [\"a\", \"b\", \"c\", \"d\", \"e\", \"f\", \"g\", \"h\", \"i\", "
                "\"j\"]\n"
                "        for a in t:\n            for b in t:\n"
                "                set_room(s + a + b, 0)\n";
    }
    files.write("areas/long.txt", area);
    walk_saves saves;
    in_the_hall(
        files, {},
        [&](testing::game_run& run, const std::function<void()>& tick) {
            game& state = run.state();
            state.set_game_name("long");
            testing::fill_tables_to(state, saved_tables::room);
            const log_capture log;
            for (; saves.room < rooms; ++saves.room) {
                saves.written = saves.room == 0 || saves.room == rooms - 1;
                const std::string level = "long/" + long_room_name(saves.room);
                state.enter_level(level, 1);
                tick();
                ASSERT_EQ(state.current_level_name(), level);
                // The snapshot taken a slice per tick, and its file made after.
                for (int more = 0; saves.written && !saves.done(); ++more) {
                    ASSERT_LT(more, 1000) << "the room's save was never made";
                    tick();
                }
            }
            EXPECT_EQ(saves.asked, rooms) << "a room's save was not asked for";
            EXPECT_EQ(saves.refusals, std::vector<std::string>{});
            for (const std::string& line : log.texts_from(4))
                EXPECT_FALSE(line.starts_with("Cannot")) << line;
            EXPECT_EQ(game_saves().trouble(), "");
            const std::size_t tables = state.saved_table_bytes();
            state.end_game();
            ASSERT_TRUE(game_saves().load_saved_game("long")) << game_saves().load_error();
            EXPECT_EQ(state.current_level_name(), "long/" + long_room_name(rooms - 1));
            EXPECT_EQ(state.saved_table_bytes(), tables);
        },
        saves.hooks(the_game()));
}

// A level whose entry shows ever more minimap rooms of long names once scripts have filled their
// share: refused at play's bound, less what nothing refuses, and the game, with the map cells of
// its view, saves and loads back.
TEST(BuildUp, ALevelsOwnDataStopsAtPlaysShareAndTheGameSavesAndLoads) {
    build_up_files files;
    files.write(
        "areas/rooms.txt",
        "room hall:\n"
        "    layer demo_bench_hall primary\n"
        "    on entry:\n"
        "        s = \"n\"\n"
        "        for a in [0, 1, 2, 3, 4]:\n"
        "            s = s + s\n"
        "        t = [\"a\", \"b\", \"c\", \"d\", \"e\", \"f\", \"g\", \"h\", \"i\", \"j\"]\n"
        "        for a in t:\n"
        "            for b in t:\n"
        "                for c in t:\n"
        "                    for d in t:\n"
        "                        set_room(s + a + b + c + d, 0)\n");
    in_the_hall(files, {}, [&](testing::game_run& run, const std::function<void()>& tick) {
        game& state = run.state();
        state.set_game_name("rooms");
        fill_tables_near_the_scripts_share(state, 0);
        const log_capture log;
        ASSERT_TRUE(run.runner().change_level("rooms/hall", 1));
        // Each name the minimap does not know is logged too.
        std::vector<std::string> refused;
        for (const std::string& line : log.texts_from(4))
            if (line.find("cannot be kept") != std::string::npos)
                refused.push_back(line);
        ASSERT_EQ(refused.size(), 1u);
        EXPECT_EQ(refused[0].rfind("Exception in level handler 'entry' of level 'rooms/hall': "
                                   "Minimap room 0 of 'nnnn",
                                   0),
                  0u)
            << refused[0];
        EXPECT_TRUE(refused[0].ends_with(
            "' cannot be kept: the game variables, level flags, minimap rooms and map cells a "
            "saved game holds would take more than 7104 KiB"))
            << refused[0];
        for (int i = 0; i < 5; ++i)
            tick();
        // The entry stopped at its bound; the view's map cells come on top, as nothing refuses
        // them, within the room kept for them.
        const std::size_t tables = state.saved_table_bytes();
        EXPECT_GT(tables + 64, saved_tables::level_data_room);
        EXPECT_LE(tables, saved_tables::most);
        ASSERT_NO_THROW(game_saves().save_and_wait()) << game_saves().trouble();
        state.end_game();
        ASSERT_TRUE(game_saves().load_saved_game("rooms")) << game_saves().load_error();
        EXPECT_EQ(state.saved_table_bytes(), tables);
    });
}

}  // namespace
}  // namespace tarvine::corvel
