// Feeds arbitrary bytes to the loading of a saved game, as a file a player opens or drops on the
// window would be: the length prefix, the stream's header, the game state with its objects of
// every registered kind, the snapshot. Every failure must be a logged refusal that ends the
// game. Whatever loads is played for 100 ticks with the input idle and 100 with keys held, each
// frame drawn, then saved, loaded again and saved again: the load must not refuse and the two
// saves must be identical.
// The demo data is read from "res/" beside the program, as the game reads its data.
//
// Each input starts the game's random numbers from the program's seed, so that a finding replays
// alone. TARVINE_FUZZ_TICKS=2000 in the environment plays 1,000 idle ticks and 1,000 with keys
// instead, so that what builds up over time is in reach, drawing every 20th frame and the last.
//
// Counted references never free cycles, so leak checks are off:
//   ASAN_OPTIONS=detect_leaks=0 fuzz_saved_game -max_total_time=60 -close_fd_mask=2 CORPUS
//   game/state/fuzz/seeds

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <string_view>

#include "game/level/level_library.hpp"
#include "game/script/serialization/deserializer.hpp"
#include "game/script/serialization/serializer.hpp"
#include "game/state/saved_game.hpp"
#include "game/state/tests/saved_game_play.hpp"
#include "game/world/entities/game.hpp"
#include "game/world/play/world_kinds.hpp"
#include "tarvine/fs/compound_archive.hpp"
#include "tarvine/libs/sdl/sdl_platform.hpp"

namespace {

using namespace tarvine::corvel;

void set_up_once() {
    static const bool done = [] {
        static tarvine::corvel::testing::unattended_world scripts(the_game());
        const std::string base = tarvine::sdl::get_base_path();
        for (const char* archive : {"res/res00p", "res/res00"})
            tarvine::fs::global_compound_archive().add_res_archive(base + archive);
        register_world_kinds();
        return true;
    }();
    (void)done;
}

bool load(game& state, const std::string& file) {
    try {
        read_saved_game(state, file, get_level);
    } catch (const std::exception&) {
        state.end_game();
        return false;
    }
    return true;
}

bool refused_by_writer(const std::exception& e) {
    const std::string_view why = e.what();
    return why == deserializer::over_memory_budget || why == "Saved game file too large";
}

}  // namespace

// Counted references never free cycles: libFuzzer would run every input that leaves one a second
// time to look for a leak.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    return tarvine::corvel::testing::fuzz_without_leak_runs(argc, argv);
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    set_up_once();
    game& state = the_game();
    state.restart_random();
    const std::string file(reinterpret_cast<const char*>(data), size);
    if (!load(state, file))
        return 0;
    constexpr int usual_ticks = 200;
    const int ticks = tarvine::corvel::testing::fuzz_play_ticks(usual_ticks);
    // Every frame is drawn, into a few pixels: the saved game decides what is drawn. A long play
    // draws every 20th and the last, so that a seed plays in a few seconds.
    tarvine::corvel::testing::saved_game_play play(state, {}, {32, 24});
    if (ticks > usual_ticks)
        play.draw_every(20);
    play.run(ticks / 2, ticks - ticks / 2);
    if (!state.in_progress()) {
        state.end_game();
        return 0;
    }
    // What the game saves it loads as it was. A state the writer refuses (more than a saved game
    // may take) is no finding: the game tells the player so instead of saving.
    std::string first;
    try {
        first = tarvine::corvel::testing::saved_form(state);
    } catch (const std::exception& e) {
        if (!refused_by_writer(e))
            throw;
        state.end_game();
        return 0;
    }
    try {
        read_saved_game(state, first, get_level);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "The game refused what it saved: %s\n", e.what());
        std::abort();
    }
    if (tarvine::corvel::testing::saved_form(state) != first) {
        std::fprintf(stderr, "Saved, loaded and saved again, the game differs\n");
        std::abort();
    }
    // A snapshot that loads goes back as "Try again" takes it.
    saved_games(state, get_level).restore_state_snapshot();
    state.end_game();
    return 0;
}
