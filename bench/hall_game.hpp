#pragma once

// The game the benchmarks that play start: a new game in the demo's bench hall, started as the
// player's new game starts it, saved under its name in a scratch per-user directory of its own.

#include <filesystem>
#include <stdexcept>
#include <string>

#include "game/state/game_interaction.hpp"
#include "game/state/new_game.hpp"
#include "game/state/saved_game.hpp"
#include "game/world/entities/game.hpp"
#include "tarvine/app/user_data.hpp"
#include "tarvine/fs/node.hpp"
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

}  // namespace tarvine::bench
