#pragma once

// The game the benchmarks that play start: a new game in the demo's bench hall, started as the
// player's new game starts it, saved under its name in a scratch per-user directory of its own.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "game/state/game_interaction.hpp"
#include "game/state/new_game.hpp"
#include "game/state/program_services.hpp"
#include "game/state/saved_game.hpp"
#include "game/world/entities/game.hpp"
#include "game/world/play/world_kinds.hpp"
#include "tarvine/app/run_main.hpp"
#include "tarvine/app/user_data.hpp"
#include "tarvine/core/auto_init.hpp"
#include "tarvine/fs/compound_archive.hpp"
#include "tarvine/fs/node.hpp"
#include "tarvine/libs/sdl/sdl_platform.hpp"
#include "tarvine/testing/temp_dir.hpp"

namespace tarvine::bench {

// A fresh per-user directory for the benchmark program, removed with everything in it at the end,
// after every file written to it has been flushed. One for the process: the engine keeps the
// per-user directory it first used, so a second one would be written to by the first's name.
class scratch_user_dir {
public:
    explicit scratch_user_dir(const std::string& prefix)
        : dir_(std::filesystem::temp_directory_path(), prefix) {
        set_user_data_dir(dir_.path());
    }
    ~scratch_user_dir() { fs::flush_all(); }
    scratch_user_dir(const scratch_user_dir&) = delete;
    scratch_user_dir& operator=(const scratch_user_dir&) = delete;

private:
    const testing::temp_dir dir_;
};

inline void start_hall_game(corvel::game& state, const std::string& name) {
    using namespace corvel;
    state.enable_auto_save();
    state.set_game_name(name);
    reset_for_new_game(state, 1, 1);
    state.points() = {100, 100, 100, 100};
    state.enter_level("demo/bench_hall", 1);
    start_new_game(state, game_saves(), default_game_hooks());
    if (!state.in_progress())
        throw std::runtime_error("the new game did not start in the bench hall");
}

// A benchmark program's main for the game's saves: the dummy SDL drivers, the demo data beside
// the program, the world's kinds and the program's services, in a scratch per-user directory
// named from `scratch_prefix`.
inline int run_game_benchmarks(int argc, char** argv, const std::string& scratch_prefix) {
    keep_freed_memory();
    ::setenv("SDL_VIDEODRIVER", "dummy", 0);
    ::setenv("SDL_AUDIODRIVER", "dummy", 0);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    auto_init::init_all();
    const std::string base = sdl::get_base_path();
    fs::global_compound_archive().add_res_archive(base + "/res/res00p");
    fs::global_compound_archive().add_res_archive(base + "/res/res00");
    corvel::register_world_kinds();
    {
        const scratch_user_dir scratch(scratch_prefix);
        const corvel::program_services services;
        benchmark::RunSpecifiedBenchmarks();
    }
    benchmark::Shutdown();
    auto_init::shutdown_all();
    return 0;
}

}  // namespace tarvine::bench
