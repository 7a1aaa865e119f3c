// The running game in a crowded room, and its saved game. The demo area's "bench_hall" (one
// screen) holds 200 active objects besides the heroine: 100 crawling monsters, 50 missiles and 50
// particles, topped up between passes as missiles hit the walls and particles fade. Measured:
// one tick plus one frame (the goal is 2 ms together with 200), each alone, and writing (until the
// file is on disk) and loading that game's saved game (20 ms each). The tick and the frame are
// measured with crowds of 50, 200 and 800 objects in the same proportions (the argument), so
// that the growth of their cost with the crowd shows.
//
// The worst arrangement: the crowd at the most objects a level holds (and with 800 and 5,000),
// every object gathered into one spot on the floor before each pass (one_spot), beside the same
// crowd spread over the room (spread); the goal is a tick plus a frame under 100 ms at the most
// objects, and a ratio of the one spot to the spread near 1, where a cost growing with the
// square of the crowd in one spot would show as a ratio growing with the crowd. Their missiles
// are of the crawlers' side and fly through them, so that the crowd stays what it is.
//
// Set up as the game sets itself up: SDL with its dummy video and audio drivers (unless the
// environment names others), the demo data from "res/" beside the program, the world's kinds,
// the scripts' services, input, the sound system, and the "software" display driver drawing the
// 640 x 480 canvas at twice its size in a window. The per-user directory is a fresh scratch one.
// The engine's log goes to standard error. The machine is shared: pin it to one core and take
// medians of repetitions, e.g.
//
//   taskset -c 3 build-release/bench_game_room --benchmark_repetitions=10
//       --benchmark_report_aggregates_only=true   (one command line)
//
// Where wall time is too noisy, instructions: `--count SIZE` runs 50 passes of a crowd of SIZE
// to warm up, then 20 ticks and 20 frames in functions of their own that callgrind counts alone
// (divide by 20):
//
//   valgrind --tool=callgrind --toggle-collect='*counted_*' build-release/bench_game_room
//       --count 200   (one command line; callgrind_annotate --inclusive=yes shows each)

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>

#include "bench/hall_game.hpp"
#include "game/gfx/canvas.hpp"
#include "game/gfx/display.hpp"
#include "game/gfx/sdl_instance.hpp"
#include "game/input/input.hpp"
#include "game/sound/sound.hpp"
#include "game/state/game_interaction.hpp"
#include "game/state/new_game.hpp"
#include "game/state/program_services.hpp"
#include "game/state/saved_game.hpp"
#include "game/state/saved_game_names.hpp"
#include "game/ui/font.hpp"
#include "game/world/effects/missile.hpp"
#include "game/world/effects/particle.hpp"
#include "game/world/entities/game.hpp"
#include "game/world/monsters/monster.hpp"
#include "game/world/play/world_kinds.hpp"
#include "tarvine/app/user_data.hpp"
#include "tarvine/core/auto_init.hpp"
#include "tarvine/fs/compound_archive.hpp"
#include "tarvine/fs/node.hpp"
#include "tarvine/fs/path.hpp"
#include "tarvine/glimmora/display.hpp"
#include "tarvine/glimmora/display_settings.hpp"
#include "tarvine/glimmora/render_context.hpp"
#include "tarvine/libs/sdl/sdl_mouse.hpp"
#include "tarvine/libs/sdl/sdl_platform.hpp"

namespace {

using namespace tarvine;
using namespace tarvine::corvel;

constexpr int default_crowd = 200;
// The side of the demo's crawlers ("alignment" in its monster file).
constexpr std::int32_t crawler_side = 2;
const char* const game_name = "bench";

struct crowd {
    int monsters = 0;
    int missiles = 0;
    int particles = 0;
};

crowd count_crowd(const game& state) {
    crowd c;
    for (const entity_ref& e : state.objects()) {
        if (dynamic_cast<const Monster*>(e.get()))
            ++c.monsters;
        else if (dynamic_cast<const Missile*>(e.get()))
            ++c.missiles;
        else if (dynamic_cast<const particle*>(e.get()))
            ++c.particles;
    }
    return c;
}

// A missile that hits a wall scatters particles, which would swell the crowd: missiles about to
// reach a wall are taken out first.
void recycle_missiles_near_walls(game& state) {
    bool recycled = false;
    for (const entity_ref& e : state.objects())
        if (const auto* m = dynamic_cast<const Missile*>(e.get())) {
            const std::int32_t x = fine_to_pixel(m->x());
            if ((x < 80 && m->dx() < 0) || (x > 560 && m->dx() > 0)) {
                e->deactivate();
                recycled = true;
            }
        }
    if (recycled)
        state.erase_inactive_objects();
}

// Objects beyond the wanted numbers of each family leave, the latest first, and so do missiles
// of another side than the one wanted.
void thin_crowd(game& state, const crowd& wanted, std::int32_t missile_side) {
    crowd seen;
    bool thinned = false;
    for (const entity_ref& e : state.objects()) {
        int* count = nullptr;
        int limit = 0;
        if (dynamic_cast<const Monster*>(e.get()))
            count = &seen.monsters, limit = wanted.monsters;
        else if (dynamic_cast<const Missile*>(e.get()))
            count = &seen.missiles, limit = e->alignment() == missile_side ? wanted.missiles : 0;
        else if (dynamic_cast<const particle*>(e.get()))
            count = &seen.particles, limit = wanted.particles;
        if (count && ++*count > limit) {
            e->deactivate();
            thinned = true;
        }
    }
    if (thinned)
        state.erase_inactive_objects();
}

// Crawlers on the floor and on both ledges; missiles across the air above them, where nothing
// stands in their way but the walls; particles anywhere, to fall and bounce. Half the crowd are
// crawlers, a quarter missiles (of the side given) and a quarter particles.
void top_up_crowd(game& state, std::mt19937& random, int size, std::int32_t missile_side) {
    const int crawlers = size / 2;
    const int missiles = size / 4;
    const int particles = size - crawlers - missiles;
    const auto between = [&](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random);
    };
    recycle_missiles_near_walls(state);
    thin_crowd(state, {crawlers, missiles, particles}, missile_side);
    crowd c = count_crowd(state);
    for (; c.monsters < crawlers; ++c.monsters) {
        const int place = c.monsters % 4;
        const int x = place == 0   ? between(112, 224)
                      : place == 1 ? between(400, 512)
                                   : between(48, 592);
        const int y = place < 2 ? 9 * 32 - 40 : 13 * 32 - 40;
        state.add_object(create_monster(x, y, "crawler", value(0)).get());
    }
    static const char* const missile_kinds[] = {"SPARK", "FLAME_DART", "DARK_BOLT",
                                                "HORIZ_COLD_BLAST"};
    for (int tries = 0; c.missiles < missiles && tries < 4 * missiles; ++tries) {
        const int speed = between(2, 4) * (between(0, 1) ? 1 : -1);
        if (Missile::launch(missile_kinds[between(0, 3)], between(96, 544), between(48, 200), speed,
                            0, 0, 0, missile_side))
            ++c.missiles;
    }
    static const char* const particle_kinds[] = {"spark", "blood", "ash", "gib"};
    for (; c.particles < particles; ++c.particles)
        state.add_object(create_particle(particle_kinds[between(0, 3)], between(48, 592),
                                         between(48, 380), between(-24, 24), between(-40, 0),
                                         nullptr)
                             .get());
}

// Every object but the heroine moved to one spot: on the floor near the middle of the room,
// where the crawlers stand.
void gather_crowd(game& state) {
    for (const entity_ref& e : state.objects())
        if (e != state.get_player()) {
            e->set_x(pixel_to_fine(320));
            e->set_y(pixel_to_fine(13 * 32 - 40));
            e->sync_previous_position();
        }
}

// The game started in the room, as a new game would start it, with everything it runs on.
class room_session {
public:
    room_session() {
        sdl::show_cursor(false);
        const std::string base = sdl::get_base_path();
        fs::global_compound_archive().add_res_archive(base + "/res/res00p");
        fs::global_compound_archive().add_res_archive(base + "/res/res00");
        register_world_kinds();
        Input::open_controller();
        glimmora::display_settings settings(canvas_width * 2, canvas_height * 2);
        settings.driver = "software";
        settings.fullscreen = false;
        default_font_name = "VeraSeBd.ttf";
        // Opened at twice the canvas as it is, where the game would make a window that does not
        // fit the desktop smaller: the dummy video driver's desktop is 1024 x 768.
        glimmora::display* shown = display::get();
        shown->open(settings);
        display::set_contexts(glimmora::render_context(*shown));
        init_sound();

        game& state = the_game();
        bench::start_hall_game(state, game_name);
        interaction_ = std::make_unique<GameInteraction>(state);
        top_up_crowd(state, random_, default_crowd, 0);
    }
    ~room_session() {
        interaction_.reset();
        the_game().end_game();
        shutdown_sound();
        Input::close_controller();
    }
    room_session(const room_session&) = delete;
    room_session& operator=(const room_session&) = delete;

    // False once the game has ended, which a benchmark must not go on with.
    bool tick() {
        poll_input(interaction_.get(), false);
        return interaction_->update() == 0;
    }
    void frame() {
        interaction_->draw(128);
        display::present();
    }
    void top_up(int size = default_crowd, std::int32_t missile_side = 0) {
        top_up_crowd(the_game(), random_, size, missile_side);
    }
    void gather() { gather_crowd(the_game()); }

private:
    const bench::scratch_user_dir scratch_{"bench_game_room."};
    sdl_instance sdl_;
    const program_services services_;
    glimmora::display display_;
    std::mt19937 random_{2024};
    std::unique_ptr<GameInteraction> interaction_;
};

room_session* session = nullptr;

void counters(benchmark::State& state) {
    const crowd c = count_crowd(the_game());
    state.counters["monsters"] = c.monsters;
    state.counters["missiles"] = c.missiles;
    state.counters["particles"] = c.particles;
}

// How the crowd stands in each pass.
enum class arrangement {
    usual,
    // Missiles of the crawlers' side, which fly through them.
    spread,
    // The same, gathered into one spot before each pass.
    one_spot,
};

// The crowd's size is the benchmark's argument.
template <typename Pass>
void crowded_passes(benchmark::State& state, Pass pass, arrangement placed = arrangement::usual) {
    const int size = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        session->top_up(size, placed == arrangement::usual ? 0 : crawler_side);
        if (placed == arrangement::one_spot)
            session->gather();
        state.ResumeTiming();
        if (!pass()) {
            state.SkipWithError("the game ended");
            break;
        }
    }
    counters(state);
}

// One pass of the game: a tick, then its frame; false once the game has ended.
bool tick_then_frame() {
    const bool going = session->tick();
    session->frame();
    return going;
}

void tick_and_frame(benchmark::State& state) {
    crowded_passes(state, tick_then_frame);
}
BENCHMARK(tick_and_frame)->Arg(50)->Arg(default_crowd)->Arg(800)->Unit(benchmark::kMillisecond);

// The worst arrangement beside the usual one, up to the most objects a level holds.
void tick_and_frame_spread(benchmark::State& state) {
    crowded_passes(state, tick_then_frame, arrangement::spread);
}
BENCHMARK(tick_and_frame_spread)
    ->Arg(800)
    ->Arg(5000)
    ->Arg(static_cast<int>(game::object_limit) - 1)
    ->Unit(benchmark::kMillisecond);

void tick_and_frame_one_spot(benchmark::State& state) {
    crowded_passes(state, tick_then_frame, arrangement::one_spot);
}
BENCHMARK(tick_and_frame_one_spot)
    ->Arg(800)
    ->Arg(5000)
    ->Arg(static_cast<int>(game::object_limit) - 1)
    ->Unit(benchmark::kMillisecond);

void tick_only(benchmark::State& state) {
    crowded_passes(state, [] { return session->tick(); });
}
BENCHMARK(tick_only)->Arg(50)->Arg(default_crowd)->Arg(800)->Unit(benchmark::kMillisecond);

void frame_only(benchmark::State& state) {
    crowded_passes(state, [] {
        session->frame();
        return true;
    });
}
BENCHMARK(frame_only)->Arg(50)->Arg(default_crowd)->Arg(800)->Unit(benchmark::kMillisecond);

// The whole save: the state and its snapshot streamed, wrapped, read back as loading would read
// it, and written by the per-user directory's writer thread, waited for until the file is on
// disk. Missiles and particles are not kept in saved games; the crawlers and the heroine are. A
// variable changes each time: the game writes no state its file already holds.
void save_game(benchmark::State& state) {
    session->top_up();
    for (auto _ : state) {
        ++the_game().variable("bench_saves");
        game_saves().auto_save();
        fs::flush_all();
    }
    state.counters["bytes"] = static_cast<double>(saved_game_path(game_name).read().size());
    counters(state);
}
BENCHMARK(save_game)->Unit(benchmark::kMillisecond)->UseRealTime();

// Read from the file into the running game's state, which the saved objects replace.
void load_game(benchmark::State& state) {
    session->top_up();
    game_saves().auto_save();
    fs::flush_all();
    for (auto _ : state) {
        if (!game_saves().load_saved_game(game_name)) {
            state.SkipWithError("the saved game did not load");
            break;
        }
    }
    counters(state);
}
BENCHMARK(load_game)->Unit(benchmark::kMillisecond)->UseRealTime();

// One tick and one frame, in functions of their own that callgrind can count alone.
[[gnu::noinline]] bool counted_tick() {
    return session->tick();
}

[[gnu::noinline]] void counted_frame() {
    session->frame();
}

constexpr int counted_warm_up_passes = 50;
constexpr int counted_passes = 20;

int count(int size) {
    room_session room;
    session = &room;
    bool going = true;
    for (int i = 0; going && i < counted_warm_up_passes; ++i) {
        room.top_up(size);
        going = room.tick();
        room.frame();
    }
    for (int i = 0; going && i < counted_passes; ++i) {
        room.top_up(size);
        going = counted_tick();
        counted_frame();
    }
    const crowd c = count_crowd(the_game());
    session = nullptr;
    std::printf("%d ticks and frames with %d monsters, %d missiles, %d particles%s\n",
                counted_passes, c.monsters, c.missiles, c.particles,
                going ? "" : ": the game ended");
    return going ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    ::setenv("SDL_VIDEODRIVER", "dummy", 0);
    ::setenv("SDL_AUDIODRIVER", "dummy", 0);
    if (argc == 3 && std::strcmp(argv[1], "--count") == 0) {
        const int size = std::atoi(argv[2]);
        if (size <= 0 || size > 100000) {
            std::fprintf(stderr, "--count takes a crowd of 1 to 100000 objects\n");
            return 2;
        }
        auto_init::init_all();
        const int status = count(size);
        auto_init::shutdown_all();
        return status;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    auto_init::init_all();
    {
        room_session room;
        session = &room;
        benchmark::RunSpecifiedBenchmarks();
        session = nullptr;
    }
    benchmark::Shutdown();
    auto_init::shutdown_all();
    return 0;
}
