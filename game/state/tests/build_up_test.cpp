// What builds up while the game runs stays bounded, tried as a modder's data would try it: crowds
// of monsters in one spot (copies that fall, a room's entry that makes twenty thousand, a saved
// game of them), a handler that runs out of steps every tick, one that plays a cutscene every
// tick, and a monster that hoards lists in its member. Each runs in a child under a deadline and a
// memory cap that notes how far the game got, so that a freeze or a flood fails naming what grew.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "game/gfx/tests/canvas_picture.hpp"
#include "game/level/level_library.hpp"
#include "game/script/script_memory.hpp"
#include "game/script/serialization/deserializer.hpp"
#include "game/script/serialization/serializer.hpp"
#include "game/state/saved_game_file.hpp"
#include "game/world/entities/game.hpp"
#include "game/world/entities/saved_tables.hpp"
#include "game/world/monsters/monster.hpp"
#include "game/world/tests/game_run.hpp"
#include "tarvine/fs/compound_archive.hpp"
#include "tarvine/testing/bounded_child.hpp"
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
void in_the_hall(
    const build_up_files& files, const child_bounds& bounds,
    const std::function<void(testing::game_run&, const std::function<void()>&)>& body) {
    testing::in_running_game([&](testing::fake_clock&) {
        files.mount();
        TARVINE_IN_BOUNDED_CHILD_NOTING(bounds, notes, {
            testing::game_run run;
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

// A room whose entry makes twenty thousand toads at one spot: the entry stops at the level's
// bound, and the game plays on with the crowd.
TEST(BuildUp, ARoomEntryThatMakesAToadCrowdInOneSpotStopsAtTheBound) {
    build_up_files files;
    std::string entry = "        l = [0, 0, 0, 0, 0, 0, 0, 0, 0, 0]\n";
    for (int depth = 0; depth < 4; ++depth)
        entry += std::string(8 + 4 * depth, ' ') + "for x" + std::to_string(depth) + " in l:\n";
    entry += std::string(24, ' ') + "create_monster(320, 300, \"toad\")\n";
    entry += std::string(24, ' ') + "create_monster(320, 300, \"toad\")\n";
    files.write("areas/crowd.txt",
                "room hall:\n    layer demo_bench_hall primary\n    on entry:\n" + entry);
    in_the_hall(files, {}, [](testing::game_run& run, const std::function<void()>& tick) {
        const log_capture log;
        ASSERT_TRUE(run.runner().change_level("crowd/hall", 1));
        EXPECT_EQ(monsters_in(run.state()), game::object_limit - 1);
        for (int i = 0; i < 10; ++i)
            tick();
        EXPECT_EQ(monsters_in(run.state()), game::object_limit - 1);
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
        EXPECT_EQ(run.state().game_var("counted"), 17);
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
            EXPECT_EQ(run.state().game_var("played"), c.played);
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
// counted, the count written as the level is left; the next level writes them afresh.
TEST(BuildUp, AHandlerRefusedTickAfterTickNamingAnotherNumberEachTimeIsFoldedInTheLog) {
    build_up_files files;
    files.write("monsters/flagger.txt", "on update:\n    $n = $n + 1\n    set_flag($n)\n");
    in_the_hall(files, {}, [](testing::game_run& run, const std::function<void()>& tick) {
        game& state = run.state();
        // The count of runs, made while there is room; game variables with long names then fill
        // the tables at once.
        std::int32_t& runs = state.game_var("n");
        runs = 1000000;
        for (int i = 0; state.saved_table_bytes() <= saved_tables::room; ++i)
            state.game_var(std::string(64 << 10, 'v') + std::to_string(i)) = 1;
        const auto refusal = [&](std::int32_t flag) {
            return "Exception in monster 'flagger' event '0': Level flag " + std::to_string(flag) +
                   " of level 'demo/bench_hall' cannot be kept: the game variables, level flags, "
                   "minimap rooms and map cells a saved game holds would take more than 6912 KiB";
        };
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

}  // namespace
}  // namespace tarvine::corvel
