// Loads of saved games that pass one of the reader's bounds (files_over_bounds.hpp): each file,
// written to the per-user directory beforehand, is loaded as "Play game" loads it, from the
// title with no game running, and refused. The argument is the file (0 to 3): 3,500,000 game
// variables, 4,000,000 map cells, 4,000,000 flags of one level, 6,000,000 minimap rooms.
//
// Counters: the file's size (file_MiB), the processor time of the whole process the load took
// (cpu_s; the goal is 0.5 s) and the most memory it held at once over what the idle game holds
// (peak_MiB; the goal is 64 MiB), counted as this program's allocations come and go, each block
// as the allocator holds it. The kernel's high-water mark of resident memory is brought up to
// date only as memory is unmapped, which a load that frees into the allocator's heap never does.
//
// On the build scripts/run makes, pinned to one core of the shared machine while its eight cores
// were all busy (load 36 to 40), the most of three loads each:
//
//                                  file        before: CPU    peak       now: CPU    peak
//   3,500,000 game variables       29.0 MiB    4.96 s         325 MiB    0.45 s      29.0 MiB
//   4,000,000 map cells            15.0 MiB    1.08 s         213 MiB    0.18 s      15.0 MiB
//   4,000,000 flags of one level   14.3 MiB    1.18 s         212 MiB    0.01 s      14.3 MiB
//   6,000,000 minimap rooms        28.6 MiB    7.81 s         493 MiB    0.39 s      28.6 MiB
//
// Before, each file was read whole into the game, its body copied out of the file, and the
// tables' size looked at only after the last of them (the rooms were refused by the memory
// their reading had charged, near the end); now the file is checked first without building
// anything, read where it lies, and refused once the tables pass their bound: what it holds at
// its peak is the file itself.
//
// Set up as the game sets itself up, without a window: the demo data from "res/" beside the
// program, the world's kinds, the scripts' services. The machine is shared: pin it to one core,
// e.g.
//
//   taskset -c 3 build/bench_refused_saves   (scripts/run's build, with TARVINE_BENCH=ON)

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <stdlib.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <new>
#include <string>

#include "bench/hall_game.hpp"
#include "game/state/program_services.hpp"
#include "game/state/saved_game.hpp"
#include "game/state/saved_game_names.hpp"
#include "game/state/tests/files_over_bounds.hpp"
#include "game/world/entities/game.hpp"
#include "game/world/play/world_kinds.hpp"
#include "tarvine/app/user_data.hpp"
#include "tarvine/core/auto_init.hpp"
#include "tarvine/fs/compound_archive.hpp"
#include "tarvine/libs/sdl/sdl_platform.hpp"

namespace {

using namespace tarvine;
using namespace tarvine::corvel;
namespace files = tarvine::corvel::testing;

// The bytes this program's allocations hold, each block as the allocator holds it, and the most
// since the last reset.
std::atomic<std::int64_t> held_bytes{0};
std::atomic<std::int64_t> most_bytes{0};

void reset_peak_memory() {
    most_bytes = held_bytes.load();
}

double process_seconds() {
    timespec t{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

void refused_load(benchmark::State& state) {
    const files::file_over_bound& f = files::files_over_bounds[state.range(0)];
    const std::string name = "refused";
    std::size_t file_bytes = 0;
    {
        const std::string file = files::saved_game_over_bound(f.table, f.entries);
        file_bytes = file.size();
        std::ofstream(native_user_data_dir() / savegame_file_name(name), std::ios::binary) << file;
    }
    double most_seconds = 0;
    std::size_t most_added = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // As at the title after the program started: what a refused load leaves (the tables it
        // read before the refusal stay until the next game) is not the idle game's.
        the_game().start_afresh();
        reset_peak_memory();
        const std::int64_t before = held_bytes;
        const double start = process_seconds();
        state.ResumeTiming();
        const bool loaded = game_saves().load_saved_game(name);
        state.PauseTiming();
        const double seconds = process_seconds() - start;
        const std::int64_t peak = most_bytes;
        state.ResumeTiming();
        if (loaded) {
            state.SkipWithError("the file was loaded");
            return;
        }
        most_seconds = std::max(most_seconds, seconds);
        most_added = std::max(most_added,
                              static_cast<std::size_t>(std::max<std::int64_t>(peak - before, 0)));
    }
    state.SetLabel(f.name + std::string(": ") + game_saves().load_error());
    constexpr double mib = 1 << 20;
    state.counters["file_MiB"] = static_cast<double>(file_bytes) / mib;
    state.counters["cpu_s"] = most_seconds;
    state.counters["peak_MiB"] = static_cast<double>(most_added) / mib;
}
BENCHMARK(refused_load)
    ->ArgName("file")
    ->DenseRange(0, std::size(files::files_over_bounds) - 1)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

// Every allocation of the program, counted.
namespace {

void* counted(void* p) {
    if (!p)
        throw std::bad_alloc();
    const std::int64_t now = held_bytes +=
        static_cast<std::int64_t>(::malloc_usable_size(p) + sizeof(std::size_t));
    std::int64_t seen = most_bytes;
    while (now > seen && !most_bytes.compare_exchange_weak(seen, now)) {
    }
    return p;
}

void uncounted(void* p) noexcept {
    if (p) {
        held_bytes -= static_cast<std::int64_t>(::malloc_usable_size(p) + sizeof(std::size_t));
        std::free(p);
    }
}

}  // namespace

void* operator new(std::size_t n) {
    return counted(std::malloc(n ? n : 1));
}
void* operator new[](std::size_t n) {
    return counted(std::malloc(n ? n : 1));
}
void* operator new(std::size_t n, std::align_val_t a) {
    return counted(
        std::aligned_alloc(static_cast<std::size_t>(a), (n + static_cast<std::size_t>(a) - 1) /
                                                            static_cast<std::size_t>(a) *
                                                            static_cast<std::size_t>(a)));
}
void* operator new[](std::size_t n, std::align_val_t a) {
    return operator new(n, a);
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    try {
        return operator new(n);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
    return operator new(n, std::nothrow);
}
void operator delete(void* p) noexcept {
    uncounted(p);
}
void operator delete[](void* p) noexcept {
    uncounted(p);
}
void operator delete(void* p, std::size_t) noexcept {
    uncounted(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    uncounted(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
    uncounted(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
    uncounted(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
    uncounted(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
    uncounted(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    uncounted(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    uncounted(p);
}

int main(int argc, char** argv) {
    return tarvine::bench::run_game_benchmarks(argc, argv, "bench_refused_saves.");
}
