// Plays a new game on the demo data with some of its text files changed, as a modder's typo or
// a hostile download would change them: "game.txt", "items.txt", "particles.txt",
// "missiles.txt", the areas, the monsters and the cutscenes. The cutscenes the input holds are
// played first, the way the title plays them; then a new game starts (Normal, Chapter I) and is
// played for 100 ticks, 20 with the input idle and 80 with keys held (walking, jumping,
// crouching, casting spells), each frame drawn into a bitmap. A fault in the data must cost log
// lines only: an error that would end the program, a hang or a sanitizer report is a finding.
//
// An input is files, each a line "=== NAME" and then its contents up to the next such line or
// the end; an input that does not begin with one is skipped (the saved games beside it share
// the seeds folder), and a name outside the files above is ignored. The files stand in for the
// demo data's (read from "res/" beside the program) through a scratch directory mounted before
// it, and what was read of the data is forgotten before each input.
//
// Each input starts the game's random numbers from the program's seed, so that a finding replays
// alone. TARVINE_FUZZ_TICKS=2000 in the environment plays each new game for 2,000 ticks instead
// of 100 (a fifth of them idle), so that what builds up over time is in reach.
//
// Counted references never free cycles, so leak checks are off:
//   ASAN_OPTIONS=detect_leaks=0 fuzz_new_game_data -max_total_time=60 -close_fd_mask=2
//   -rss_limit_mb=4096 CORPUS game/state/fuzz/seeds

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "game/gfx/display.hpp"
#include "game/input/input.hpp"
#include "game/level/level_library.hpp"
#include "game/state/game_interaction.hpp"
#include "game/state/new_game.hpp"
#include "game/state/saved_game.hpp"
#include "game/state/tests/saved_game_play.hpp"
#include "game/ui/loop_clock.hpp"
#include "game/world/entities/game.hpp"
#include "game/world/play/world_kinds.hpp"
#include "game/world/story/play_cutscene.hpp"
#include "tarvine/app/user_data.hpp"
#include "tarvine/fs/compound_archive.hpp"
#include "tarvine/glimmora/bitmap.hpp"
#include "tarvine/glimmora/render_context.hpp"
#include "tarvine/libs/sdl/sdl_platform.hpp"
#include "tarvine/testing/temp_dir.hpp"

namespace {

using namespace tarvine::corvel;
namespace fs = std::filesystem;

constexpr std::string_view data_play_marker = "=== ";
// Every frame is drawn, into this few pixels: the data decides what is drawn, not the pixels.
constexpr tarvine::glimmora::point fuzz_canvas{32, 24};

// A cutscene that runs past this many readings of the clock (at 20 ms a reading, about 1,000
// steps of the modal loop) is stopped: "advance" takes any count, and the harness must not wait
// for it.
constexpr int data_play_cutscene_reads = 1200;

struct data_play_time_up : std::runtime_error {
    data_play_time_up() : std::runtime_error("the cutscene ran past the harness's time") {}
};

// The modal loop's clock: each reading passes one step, so that the loop never waits, and the
// window always takes input. While armed, a run past its readings is stopped.
class data_play_clock final : public loop_clock {
public:
    std::uint64_t now_ms() override {
        if (armed_ && ++reads_ > data_play_cutscene_reads)
            throw data_play_time_up();
        now_ += 20;
        return now_;
    }
    bool window_active() override { return true; }
    void pause_audio() override {}
    void resume_audio() override {}

    // Counts a cutscene's readings while it lives.
    class armed {
    public:
        explicit armed(data_play_clock& clock) : clock_(clock), was_(clock.armed_) {
            if (!was_)
                clock_.reads_ = 0;
            clock_.armed_ = true;
        }
        ~armed() { clock_.armed_ = was_; }
        armed(const armed&) = delete;
        armed& operator=(const armed&) = delete;

    private:
        data_play_clock& clock_;
        bool was_;
    };

private:
    std::uint64_t now_ = 100'000;
    int reads_ = 0;
    bool armed_ = false;
};

// The scripts' world: menus and story boxes wait for a player and are refused; a cutscene a
// script plays runs on the harness's clock.
class data_play_world final : public testing::script_world {
public:
    data_play_world(game& g, data_play_clock& clock) : script_world(g), clock_(clock) {}

    void play_cutscene(const std::string& name, std::int32_t flag) override {
        const data_play_clock::armed counting(clock_);
        script_world::play_cutscene(name, flag);
    }

private:
    data_play_clock& clock_;
};

// A name of the files the harness changes: "game.txt", "items.txt", "particles.txt",
// "missiles.txt", or "areas/", "monsters/" or "cutscenes/" and a plain name with ".txt".
bool data_play_name(std::string_view name) {
    if (name == "game.txt" || name == "items.txt" || name == "particles.txt" ||
        name == "missiles.txt")
        return true;
    const std::size_t slash = name.find('/');
    if (slash == std::string_view::npos || !name.ends_with(".txt"))
        return false;
    const std::string_view folder = name.substr(0, slash);
    if (folder != "areas" && folder != "monsters" && folder != "cutscenes")
        return false;
    const std::string_view stem = name.substr(slash + 1, name.size() - slash - 1 - 4);
    if (stem.empty())
        return false;
    for (const char c : stem)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-'))
            return false;
    return true;
}

struct data_play_file {
    std::string name;
    std::string_view contents;
};

std::vector<data_play_file> data_play_files(std::string_view input) {
    std::vector<data_play_file> files;
    while (input.starts_with(data_play_marker)) {
        input.remove_prefix(data_play_marker.size());
        const std::size_t line_end = input.find('\n');
        const std::string_view name = input.substr(0, line_end);
        input.remove_prefix(line_end == std::string_view::npos ? input.size() : line_end + 1);
        std::size_t next = input.find("\n=== ");
        const std::string_view contents = input.substr(0, next);
        input.remove_prefix(next == std::string_view::npos ? input.size() : next + 1);
        if (data_play_name(name))
            files.push_back({std::string(name), contents});
    }
    return files;
}

// A scratch directory: the files of the current input in "data/", mounted before the demo data,
// and the per-user directory in "user/", so that nothing the game keeps there (its settings)
// reaches the real one.
class data_play_overlay {
public:
    data_play_overlay() : scratch_(fs::temp_directory_path(), "fuzz_new_game_data-") {
        root_ = scratch_.path() / "data";
        for (const char* folder : {"areas", "monsters", "cutscenes"})
            fs::create_directories(root_ / folder);
        fs::create_directory(scratch_.path() / "user");
    }
    data_play_overlay(const data_play_overlay&) = delete;
    data_play_overlay& operator=(const data_play_overlay&) = delete;

    fs::path user() const { return scratch_.path() / "user"; }
    const fs::path& root() const { return root_; }

    // The files of the last input go, and these take their place.
    void replace(const std::vector<data_play_file>& files) {
        for (const fs::path& file : written_)
            fs::remove(file);
        written_.clear();
        for (const data_play_file& file : files) {
            const fs::path path = root_ / file.name;
            std::ofstream out(path, std::ios::binary | std::ios::trunc);
            out.write(file.contents.data(), static_cast<std::streamsize>(file.contents.size()));
            if (!out)
                throw std::runtime_error("cannot write " + path.string());
            written_.push_back(path);
        }
    }

private:
    tarvine::testing::temp_dir scratch_;
    fs::path root_;
    std::vector<fs::path> written_;
};

struct data_play_setup {
    data_play_clock clock;
    data_play_world world{the_game(), clock};
    data_play_overlay overlay;
    tarvine::glimmora::bitmap canvas{fuzz_canvas.x, fuzz_canvas.y};

    data_play_setup() {
        tarvine::set_user_data_dir(overlay.user());
        set_loop_clock(&clock);
        auto& data = tarvine::fs::global_compound_archive();
        const std::string base = tarvine::sdl::get_base_path();
        for (const char* archive : {"res/res00p", "res/res00"})
            data.add_res_archive(base + archive);
        data.add_dir_archive_first(overlay.root().string());
        register_world_kinds();
        // Nothing of a fuzzed game reaches the disk.
        the_game().disable_auto_save();
    }
};

data_play_setup& data_play_set_up() {
    static data_play_setup setup;
    return setup;
}

game_hooks data_play_hooks() {
    game_hooks h = default_game_hooks();
    h.auto_save = [] {};
    h.restore_snapshot = [] {};
    h.end_of_tick_saves = {};
    return h;
}

void data_play_cutscenes(data_play_clock& clock, const std::vector<data_play_file>& files) {
    for (const data_play_file& file : files) {
        if (!file.name.starts_with("cutscenes/"))
            continue;
        const std::string name = file.name.substr(10, file.name.size() - 10 - 4);
        try {
            const data_play_clock::armed counting(clock);
            play_cutscene(name, false);
        } catch (const data_play_time_up&) {
            // Stopped by the harness, not by the game.
        }
    }
}

}  // namespace

// Counted references never free cycles: libFuzzer would run every input that leaves one a second
// time to look for a leak.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    return testing::fuzz_without_leak_runs(argc, argv);
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    if (!input.starts_with(data_play_marker))
        return 0;
    data_play_setup& setup = data_play_set_up();
    const std::vector<data_play_file> files = data_play_files(input);
    setup.overlay.replace(files);
    forget_game_data();
    game& state = the_game();
    state.restart_random();
    // The cutscenes draw where the game draws; its play sets this again.
    display::set_contexts(tarvine::glimmora::render_context(setup.canvas));
    Input::clear_state();
    try {
        data_play_cutscenes(setup.clock, files);
        const game_hooks hooks = data_play_hooks();
        saved_games saves(state, get_level);
        state.minimap().reset();
        reset_for_new_game(state, 1, 0);
        run_new_game_script();
        start_new_game(state, saves, hooks);
        if (state.in_progress()) {
            const int ticks = testing::fuzz_play_ticks(100);
            testing::saved_game_play(state, {}, fuzz_canvas).run(ticks / 5, ticks - ticks / 5);
        }
    } catch (const std::exception& e) {
        // The title does not catch it: the program would end here.
        std::fprintf(stderr, "The game ended on an error: %s\n", e.what());
        std::abort();
    }
    state.end_game();
    state.set_current_level(nullptr);
    return 0;
}
