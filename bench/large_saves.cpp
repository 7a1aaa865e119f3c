// Saves of the largest states a saved game holds (large_states.hpp), each table grown alone as far
// as the game lets it (the tables' room of 6.75 MiB): 550,000 game variables, 1,600,000 triggered
// map cells, 1,360,000 level flags, a level full of toads; the argument is the table (0 to 3 in
// that order). Each state is saved twice, as the player who pauses and quits saves it:
//
//   pause_menu_save   what stands between Escape and the pause menu: the state streamed with its
//                     snapshot, checked as the reader would read it, and written by the per-user
//                     directory's writer thread, waited for until the file is on disk (a variable
//                     changes before each, so that each is written); the goal is 0.5 s;
//   save_and_quit     "Save and quit" just after: the same state saved and waited for again; the
//                     goal is 2 s.
//
// Beside them, save_point_tick, save_point_every_tick and save_point_rooms: the main thread's ticks
// while a script's save point is made, asked for once, in every tick, and at the entry of a room
// entered every few ticks, of a state of 2.86 MB of each kind and of one at the bound (below; their
// figures are in docs/modding.md, "Saves that scripts ask for"); the goal is no tick over 20 ms.
//
// Counters: the file's size (file_MiB), the most resident memory the save added to the running
// game's (peak_MiB, from the kernel's high-water mark, reset before each save) and the most that
// loading that file may take (bound_MiB: 16 times its size and 64 MiB), which the save must stay
// within too.
//
// Of the tables as large as the game lets them grow, on the RelWithDebInfo build pinned to one core
// of the shared machine while the whole sanitized test run and other builds ran (load 21 to 25),
// so that the wall time is mostly waiting for the processor and the disk; one run of three saves
// each:
//
//   pause_menu_save         wall       main thread's CPU   file       peak added   bound
//   550,000 variables       4.1 s      208 ms              4.1 MiB    11.5 MiB     129 MiB
//   1,600,000 cells         2.0 s      209 ms              5.9 MiB    19.4 MiB     159 MiB
//   1,360,000 flags         1.3 s      169 ms              6.2 MiB    20.0 MiB     164 MiB
//   20,000 toads            704 ms     89 ms               0.7 MiB    8.1 MiB      75 MiB
//   save_and_quit: 562 ms, 1.4 s, 2.5 s and 268 ms of wall time (107, 170, 165 and 27 ms of the
//   main thread's), at most 13.7 MiB.
//
// The figures below are of the tables as they were measured before they were bounded (3,500,000
// variables, a file of 29 MiB; 4,000,000 cells; 4,000,000 flags), on the build scripts/run makes,
// pinned to one core of a shared machine whose eight cores were all busy (load 30 to 37), so that
// wall time ran two to three times the processor time; against the check as it was before, which
// read the file back into a second game beside the running one (the peer, the same benchmark):
//
//   pause_menu_save         wall            main thread's CPU    peak added    bound
//   3,500,000 variables     1.1-2.1 s       0.58-0.73 s          59-60 MiB     528 MiB
//     the peer              16.6 s          4.9 s                325 MiB
//   4,000,000 cells         0.7-1.5 s       0.43-0.58 s          61-65 MiB     304 MiB
//     the peer              6.9 s           3.6 s                214 MiB
//   4,000,000 flags         1.0-1.7 s       0.44-0.45 s          68 MiB        365 MiB
//     the peer              6.7 s           2.6 s                221 MiB
//   20,000 toads            66-160 ms       36-44 ms             8-9 MiB       75 MiB
//     the peer              107 ms          33 ms                8.5 MiB
//
// Under that load, "Save and quit" right after took 0.2-1.1 s of wall time (0.16-0.33 s of the
// main thread's) and at most 61 MiB. Of a pause menu's save of the variables, once the first save
// has warmed the allocator, streaming the state took 0.3-0.5 s, the check 0.02-0.05 s and the
// writer's write and fsync 0.1-0.3 s; the first save after the table grew took up to 0.5 s more.
//
// On the same build pinned to one core of the machine when it was quiet (load under 2), two runs:
//
//   pause_menu_save         wall            CPU                  peak added
//   3,500,000 variables     389-399 ms      271-296 ms           60 MiB
//   4,000,000 cells         214-230 ms      181-195 ms           61-62 MiB
//   4,000,000 flags         199-204 ms      136-139 ms           69 MiB
//   20,000 toads            26-27 ms        21 ms                8 MiB
//   save_and_quit: 132-193 ms, 136-143 ms, 65-80 ms and 9 ms, at most 60 MiB.
//
// Set up as the game sets itself up, without a window: the demo data from "res/" beside the
// program, the world's kinds, the scripts' services; a new game in the demo's hall, whose
// snapshot is taken before the table grows. The per-user directory is a fresh scratch one on the
// temporary directory's disk. The machine is shared: pin it to one core, e.g.
//
//   taskset -c 3 build/bench_large_saves   (scripts/run's build, with TARVINE_BENCH=ON)

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <stdlib.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "bench/hall_game.hpp"
#include "bench/paired.hpp"
#include "game/script/list_object.hpp"
#include "game/script/serialization/serializer.hpp"
#include "game/state/game_interaction.hpp"
#include "game/state/new_game.hpp"
#include "game/state/program_services.hpp"
#include "game/state/saved_game.hpp"
#include "game/state/saved_game_file.hpp"
#include "game/state/saved_game_names.hpp"
#include "game/state/tests/large_states.hpp"
#include "game/world/entities/game.hpp"
#include "game/world/monsters/monster.hpp"
#include "game/world/play/world_kinds.hpp"
#include "game/world/play/world_runner.hpp"
#include "game/world/stage/level_doors.hpp"
#include "tarvine/app/user_data.hpp"
#include "tarvine/core/auto_init.hpp"
#include "tarvine/fs/compound_archive.hpp"
#include "tarvine/fs/node.hpp"
#include "tarvine/fs/path.hpp"
#include "tarvine/libs/sdl/sdl_platform.hpp"

namespace {

using namespace tarvine;
using namespace tarvine::corvel;
namespace states = tarvine::corvel::testing;

const char* const game_name = "large";

// A number of the kernel's account of this process, in bytes ("VmRSS:", "VmHWM:").
std::size_t status_bytes(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string word;
    while (status >> word)
        if (word == field) {
            std::size_t kib = 0;
            status >> kib;
            return kib << 10;
        }
    return 0;
}

// From now on, the high-water mark counts from the resident memory of now, what the allocator
// held free given back first: the running game's own memory is what stays.
void reset_peak_memory() {
    ::malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
}

// A new game in the hall with one table grown; ended when it goes.
class large_game {
public:
    explicit large_game(states::large_table table) {
        bench::start_hall_game(the_game(), game_name);
        states::grow_large_table(the_game(), table);
    }
    ~large_game() { the_game().end_game(); }
    large_game(const large_game&) = delete;
    large_game& operator=(const large_game&) = delete;
};

// One save as the player makes it, waited for: the memory it added at its peak, in bytes, or
// nothing when the save failed.
std::optional<std::size_t> measured_save(benchmark::State& state) {
    state.PauseTiming();
    reset_peak_memory();
    const std::size_t before = status_bytes("VmRSS:");
    state.ResumeTiming();
    try {
        game_saves().save_and_wait();
    } catch (const save_error& e) {
        state.SkipWithError(e.what());
        return std::nullopt;
    }
    state.PauseTiming();
    const std::size_t peak = status_bytes("VmHWM:");
    state.ResumeTiming();
    return peak > before ? peak - before : 0;
}

void report(benchmark::State& state, std::size_t peak) {
    const double file = static_cast<double>(saved_game_path(game_name).read().size());
    constexpr double mib = 1 << 20;
    state.counters["file_MiB"] = file / mib;
    state.counters["peak_MiB"] = static_cast<double>(peak) / mib;
    state.counters["bound_MiB"] =
        static_cast<double>(saved_game_memory_budget(static_cast<std::size_t>(file))) / mib;
}

// The pause menu's save, or with `saved_before`, "Save and quit" right after it.
void timed_saves(benchmark::State& state, bool saved_before) {
    const large_game session(static_cast<states::large_table>(state.range(0)));
    std::size_t peak = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ++the_game().variable("paused");
        if (saved_before) {
            try {
                game_saves().save_and_wait();
            } catch (const save_error& e) {
                state.SkipWithError(e.what());
                return;
            }
        }
        state.ResumeTiming();
        const std::optional<std::size_t> added = measured_save(state);
        if (!added)
            return;
        peak = std::max(peak, *added);
    }
    report(state, peak);
}

void pause_menu_save(benchmark::State& state) {
    timed_saves(state, false);
}
void save_and_quit(benchmark::State& state) {
    timed_saves(state, true);
}

void large_states(benchmark::internal::Benchmark* b) {
    using states::large_table;
    b->ArgName("table")
        ->Arg(static_cast<int>(large_table::variables))
        ->Arg(static_cast<int>(large_table::cells))
        ->Arg(static_cast<int>(large_table::flags))
        ->Arg(static_cast<int>(large_table::objects))
        ->Iterations(3)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
}
BENCHMARK(pause_menu_save)->Apply(large_states);
BENCHMARK(save_and_quit)->Apply(large_states);

// The kinds of state a save point is measured with (the argument, in this order): of about 2.86
// MB, texts a monster's script keeps (572 of 5,000 bytes in a list), game variables named as a
// script numbers them (371,000), flags numbered in each of eight levels (628,000), triggered map
// cells (751,000: play keeps only those near the view, but a state of them is the slowest to
// stream and read back for its size); and a state at the bound: the tables at their 7 MiB of map
// cells (1.8 million, as a saved game may bring them), and as many world objects as the game
// holds (21,500: the toads a monster of the hall keeps in a list, whom no tick updates, so that
// the tick measured is the save's, not that of a crowd on screen).
enum class point_state { texts, variables, flags, cells, bound };

// A new game in the hall with a state of that kind; ended when it goes.
class save_point_game {
public:
    explicit save_point_game(point_state kind) {
        game& g = the_game();
        bench::start_hall_game(g, game_name);
        switch (kind) {
            case point_state::texts: {
                const monster_ref keeper = create_monster(320, 300, "toad", value(0));
                auto* texts = new list_object();
                for (int i = 0; i < 572; ++i)
                    texts->elements.push_back(
                        value(std::string(4995, static_cast<char>('a' + i % 26)) +
                              std::to_string(10000 + i)));
                keeper->set_attribute(qstring("aux0"), value(texts));
                g.add_object(keeper.get());
                break;
            }
            case point_state::variables:
                for (std::int32_t i = 0; i < 371'000; ++i)
                    g.variable(std::to_string(i)) = i % 7;
                break;
            case point_state::flags:
                for (int level = 0; level < 8; ++level) {
                    const std::string name = "demo/level" + std::to_string(level);
                    for (std::int32_t f = 0; f < 78'500; ++f)
                        g.level_flags().set(name, f * 4096 + level, true);
                }
                break;
            case point_state::cells:
                for (std::int32_t x = 0; x < 2000; ++x)
                    for (std::int32_t y = 0; y * 2000 + x < 751'000; ++y)
                        g.triggered_cells().insert({x, y});
                break;
            case point_state::bound: {
                // Far from the hall's view, so that the view's own cells stay as they are.
                for (std::int32_t x = 10'000; g.saved_table_bytes() + (64 << 10) < (7 << 20); ++x)
                    for (std::int32_t y = 10'000; y < 11'000; ++y)
                        g.triggered_cells().insert({x, y});
                const monster_ref keeper = create_monster(320, 300, "toad", value(0));
                auto* kept = new list_object();
                while (g.entity_count() + 1 < game::entity_limit)
                    kept->elements.push_back(
                        value(create_monster(64, 300, "toad", value(0)).get()));
                keeper->set_attribute(qstring("aux0"), value(kept));
                g.add_object(keeper.get());
                break;
            }
        }
    }
    ~save_point_game() { the_game().end_game(); }
    save_point_game(const save_point_game&) = delete;
    save_point_game& operator=(const save_point_game&) = delete;
};

std::size_t state_bytes(const game& g) {
    serializer out(snapshot_stream_id);
    serialize_state(g, out);
    return out.bytes().size();
}

double median_ms(std::vector<double> v) {
    if (v.empty())
        return 0.0;
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
    return v[v.size() / 2] * 1e3;
}

// The median, 99th percentile and longest of a run's ticks (seconds each), as counters in ms.
void report_ticks(benchmark::State& state, std::vector<double> ticks) {
    std::sort(ticks.begin(), ticks.end());
    state.counters["median_tick_ms"] = median_ms(ticks);
    state.counters["p99_tick_ms"] = ticks[ticks.size() * 99 / 100] * 1e3;
    state.counters["worst_tick_ms"] = ticks.back() * 1e3;
}

// The main thread's ticks while a save point is made: a script asks for one (a variable changes
// first, so that each is written), then the world runs 40 ticks, in which its snapshot is taken a
// slice per tick and its file handed to the writer thread. The time reported is the longest of
// those ticks, in the main thread's processor time; the counters give the median of the tick the
// save point was asked in (point_tick_ms) and of the one after (file_tick_ms), and the longest tick
// of all the passes (worst_tick_ms). The peer is the same save point made in one go, the snapshot
// and its file together (saved_games::take_state_snapshot, as a new game makes its first). The
// writer's own work is waited for between passes, unmeasured. Three passes of each go first: the
// first save points after a state has grown take their memory fresh from the system, page by page
// (up to 60 ms each on the machine of the figures in docs/modding.md), as the saves before them
// have in a game.
void save_point_tick(benchmark::State& state) {
    constexpr int ticks_after = 40;
    const save_point_game session(static_cast<point_state>(state.range(0)));
    game& g = the_game();
    const game_hooks hooks = default_game_hooks();
    level_doors doors;
    std::vector<double> point_ticks;
    std::vector<double> file_ticks;
    double worst = 0;
    const auto one_point = [&] {
        ++g.variable("paused");
        fs::flush_all();
        world_runner runner(g, hooks, doors);
        g.request_save_point();
        double longest = 0;
        for (int tick = 0; tick < ticks_after; ++tick) {
            const double t = bench::thread_cpu_seconds_of([&] { runner.update(); });
            if (tick == 0)
                point_ticks.push_back(t);
            else if (tick == 1)
                file_ticks.push_back(t);
            longest = std::max(longest, t);
        }
        worst = std::max(worst, longest);
        return longest;
    };
    const auto in_one_go = [&] {
        ++g.variable("paused");
        fs::flush_all();
        return bench::thread_cpu_seconds_of([&] { game_saves().take_state_snapshot(); });
    };
    for (int warming = 0; warming < 3; ++warming) {
        one_point();
        in_one_go();
    }
    point_ticks.clear();
    file_ticks.clear();
    worst = 0;
    bench::run_paired(state, one_point, in_one_go);
    fs::flush_all();
    state.counters["state_MB"] = static_cast<double>(state_bytes(g)) / 1e6;
    state.counters["point_tick_ms"] = median_ms(point_ticks);
    state.counters["file_tick_ms"] = median_ms(file_ticks);
    state.counters["worst_tick_ms"] = worst * 1e3;
}
BENCHMARK(save_point_tick)
    ->ArgName("state")
    ->DenseRange(0, static_cast<int>(point_state::bound))
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

// A script that asks for a save point in every tick, for 600 ticks (12 seconds of play): the
// time reported is the median tick, in the main thread's processor time; the counters give it
// (median_tick_ms), the 99th percentile of the ticks (p99_tick_ms), the longest (worst_tick_ms)
// and the median tick of the same game without the save points (plain_tick_ms).
void save_point_every_tick(benchmark::State& state) {
    constexpr int ticks = 600;
    const save_point_game session(static_cast<point_state>(state.range(0)));
    game& g = the_game();
    const game_hooks hooks = default_game_hooks();
    level_doors doors;
    std::vector<double> plain;
    {
        world_runner runner(g, hooks, doors);
        for (int tick = 0; tick < 100; ++tick)
            plain.push_back(bench::thread_cpu_seconds_of([&] { runner.update(); }));
    }
    std::vector<double> all;
    for (auto _ : state) {
        fs::flush_all();
        world_runner runner(g, hooks, doors);
        std::vector<double> pass;
        for (int tick = 0; tick < ticks; ++tick) {
            ++g.variable("paused");
            g.request_save_point();
            pass.push_back(bench::thread_cpu_seconds_of([&] { runner.update(); }));
        }
        all.insert(all.end(), pass.begin(), pass.end());
        state.SetIterationTime(median_ms(pass) / 1e3);
    }
    fs::flush_all();
    state.counters["state_MB"] = static_cast<double>(state_bytes(g)) / 1e6;
    report_ticks(state, std::move(all));
    state.counters["plain_tick_ms"] = median_ms(plain);
}
BENCHMARK(save_point_every_tick)
    ->ArgName("state")
    ->DenseRange(0, static_cast<int>(point_state::bound))
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

// A room entered every `range(1)` ticks, each with its save point (as the demo's rooms ask for
// one at their entry), for 600 ticks: each room's snapshot is taken in the tick she enters it,
// beside the step of the file under way. The same figures as save_point_every_tick, but the plain
// tick's, and the files handed to the disk in a pass (files).
void save_point_rooms(benchmark::State& state) {
    constexpr int ticks = 600;
    const save_point_game session(static_cast<point_state>(state.range(0)));
    const int every = static_cast<int>(state.range(1));
    game& g = the_game();
    game_hooks hooks = default_game_hooks();
    bool entered = false;
    // As the world runner tells the saves of a room entered, without the level built again.
    hooks.end_of_tick_saves = [&](save_request asked) {
        asked.save = std::exchange(entered, false);
        game_saves().points().end_of_tick(asked);
    };
    level_doors doors;
    std::vector<double> all;
    int files = 0;
    game_saves().points().listener = [&](save_points::event e, const std::string&) {
        files += e == save_points::event::file ? 1 : 0;
    };
    for (auto _ : state) {
        fs::flush_all();
        world_runner runner(g, hooks, doors);
        std::vector<double> pass;
        for (int tick = 0; tick < ticks; ++tick) {
            ++g.variable("paused");
            if (tick % every == 0) {
                entered = true;
                g.request_save_point();
            }
            pass.push_back(bench::thread_cpu_seconds_of([&] { runner.update(); }));
        }
        all.insert(all.end(), pass.begin(), pass.end());
        state.SetIterationTime(median_ms(pass) / 1e3);
    }
    game_saves().points().listener = {};
    fs::flush_all();
    report_ticks(state, std::move(all));
    state.counters["files"] = static_cast<double>(files) / static_cast<double>(state.iterations());
}
BENCHMARK(save_point_rooms)
    ->ArgNames({"state", "every"})
    ->ArgsProduct({{0, 1, 2, 3, 4}, {1, 2, 5, 10}})
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

}  // namespace

int main(int argc, char** argv) {
    return tarvine::bench::run_game_benchmarks(argc, argv, "bench_large_saves.");
}
