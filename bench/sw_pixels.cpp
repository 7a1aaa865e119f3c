// The software pixel routines: each row kernel in nanoseconds per pixel (the counter
// ns_per_pixel, which Google Benchmark prints with the suffix "s"), four-point draws by size
// and pixel scale, and the typical frame (1463 draws, tests/typical_frame.hpp) drawn by the
// routines, by pixman and by SDL2's software renderer in the same binary, in milliseconds per
// frame (median of 200 frames after 20 warm-up frames; the first frame, which makes the cached
// colour-transformed copies, apart). The *_changing_tints frames move every tinted sprite's
// colour on by one per channel each frame, as a creature's colour effect does, so that no frame
// finds its tints among the copies made before.
//
// Instructions per frame: run under callgrind with --callgrind=NAME,SCALE (NAME one of
// routines, pixman, sdl2, floor), which draws 20 frames and then 10 frames with
// instrumentation on; e.g.
//   valgrind --tool=callgrind --collect-atstart=no --callgrind-out-file=/dev/null
//       build-release/bench_sw_pixels --callgrind=routines,1
// prints nothing of its own; callgrind's "Collected" total divided by 10 is the figure. The
// first frame alone: --callgrind=routines-first,1 (one frame collected), the second one:
// routines-second; the changing tints: --callgrind=routines-changing,1 (or pixman-changing),
// 10 frames each with its own tints.

#include <SDL.h>
#include <benchmark/benchmark.h>
#include <valgrind/callgrind.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "tarvine/glimmora/software/row_kernels.hpp"
#include "tarvine/glimmora/software/tests/typical_frame.hpp"

#include "sdl_frame_draws.hpp"

namespace {

using namespace tarvine::glimmora;
using namespace tarvine::glimmora::software_driver;
using namespace tarvine::glimmora::software_driver::testing;

const typical_frame& scene() {
    static const typical_frame frame = make_typical_frame();
    return frame;
}

// The frame drawn by SDL2's software renderer on an ARGB8888 surface: SDL_RenderCopyEx with
// colour and alpha modulation, SDL_RenderFillRect.
class sdl_frame {
public:
    sdl_frame(const typical_frame& frame, int scale) : frame_(frame), scale_(scale) {
        SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
        surface_ = SDL_CreateRGBSurfaceWithFormat(0, typical_frame::width * scale,
                                                  typical_frame::height * scale, 32,
                                                  SDL_PIXELFORMAT_ARGB8888);
        renderer_ = SDL_CreateSoftwareRenderer(surface_);
        for (const straight_image& image : frame.images) {
            SDL_Texture* t = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888,
                                               SDL_TEXTUREACCESS_STATIC, image.width, image.height);
            SDL_UpdateTexture(t, nullptr, image.pixels.data(), image.width * 4);
            textures_.push_back(t);
        }
    }
    sdl_frame(const sdl_frame&) = delete;
    sdl_frame& operator=(const sdl_frame&) = delete;
    ~sdl_frame() {
        for (SDL_Texture* t : textures_)
            SDL_DestroyTexture(t);
        SDL_DestroyRenderer(renderer_);
        SDL_FreeSurface(surface_);
    }

    void draw() {
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        SDL_RenderClear(renderer_);
        draw_frame_with_sdl(renderer_, textures_, frame_, scale_);
        SDL_RenderFlush(renderer_);
    }

    std::uint32_t pixel(std::int32_t x, std::int32_t y) const {
        const auto* row = static_cast<const std::uint8_t*>(surface_->pixels) + y * surface_->pitch;
        return reinterpret_cast<const std::uint32_t*>(row)[x] & 0xffffff;
    }

private:
    const typical_frame& frame_;
    int scale_;
    SDL_Surface* surface_;
    SDL_Renderer* renderer_;
    std::vector<SDL_Texture*> textures_;
};

// The floor: every pixel the frame writes, copied row by row with memcpy from a source row.
class floor_frame {
public:
    floor_frame(const typical_frame& frame, int scale)
        : frame_(frame),
          scale_(scale),
          width_(typical_frame::width * scale),
          height_(typical_frame::height * scale),
          pixels_(std::size_t(width_) * height_),
          source_(std::size_t(width_)) {}

    void draw() {
        std::memset(pixels_.data(), 0, pixels_.size() * 4);
        for (const frame_draw& d : frame_.draws) {
            const std::int32_t x0 = std::max(0, d.target.x0 * scale_);
            const std::int32_t x1 = std::min(width_, d.target.x1 * scale_);
            const std::int32_t y0 = std::max(0, d.target.y0 * scale_);
            const std::int32_t y1 = std::min(height_, d.target.y1 * scale_);
            for (std::int32_t y = y0; y < y1 && x0 < x1; ++y)
                std::memcpy(&pixels_[std::size_t(y) * width_ + x0], source_.data(),
                            std::size_t(x1 - x0) * 4);
        }
        benchmark::DoNotOptimize(pixels_.data());
    }

private:
    const typical_frame& frame_;
    int scale_;
    std::int32_t width_, height_;
    std::vector<std::uint32_t> pixels_, source_;
};

// ---- Row kernels ---------------------------------------------------------------------------

constexpr std::uint32_t row_pixels = 640;

struct kernel_rows {
    std::vector<std::uint32_t> dst, light, unlit, lit;
    kernel_rows() : dst(row_pixels), light(row_pixels), unlit(2 * row_pixels), lit(2 * row_pixels) {
        std::mt19937 rng(7);
        for (auto* v : {&dst, &light, &unlit, &lit})
            for (std::uint32_t& p : *v)
                // Sprite-like: a third opaque, a third invisible, a third translucent.
                switch (rng() % 3) {
                    case 0:
                        p = rng() & 0xffffff;
                        break;
                    case 1:
                        p = 0xff000000;
                        break;
                    default:
                        p = 0x80000000 | (rng() & 0x7f7f7f);
                }
    }
};

void set_per_pixel(benchmark::State& state, std::int64_t pixels_per_iteration) {
    state.counters["ns_per_pixel"] = benchmark::Counter(
        static_cast<double>(pixels_per_iteration) * 1e-9,
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// step: 65536 reads consecutive pixels, 32768 each twice (pixel scale 2).
template <class Kernel>
void bench_row(benchmark::State& state, Kernel kernel) {
    kernel_rows rows;
    const fixed_pair step{static_cast<std::int32_t>(state.range(0)), 0};
    for (auto _ : state) {
        kernel(rows, step);
        benchmark::DoNotOptimize(rows.dst.data());
    }
    set_per_pixel(state, row_pixels);
}

#define ONE_SOURCE_ROW(name)                                                          \
    void BM_row_##name(benchmark::State& state) {                                     \
        bench_row(state, [](kernel_rows& r, fixed_pair step) {                        \
            bitmap_row_##name(r.dst.data(), r.unlit.data(), 0, {}, step, row_pixels); \
        });                                                                           \
    }                                                                                 \
    BENCHMARK(BM_row_##name)->Arg(0x10000)->Arg(0x8000);                              \
    void BM_color_row_##name(benchmark::State& state) {                               \
        kernel_rows rows;                                                             \
        for (auto _ : state) {                                                        \
            color_row_##name(rows.dst.data(), 0x40302010, row_pixels);                \
            benchmark::DoNotOptimize(rows.dst.data());                                \
        }                                                                             \
        set_per_pixel(state, row_pixels);                                             \
    }                                                                                 \
    BENCHMARK(BM_color_row_##name);

ONE_SOURCE_ROW(copy)
ONE_SOURCE_ROW(copy_keyed)
ONE_SOURCE_ROW(over)
ONE_SOURCE_ROW(add)
ONE_SOURCE_ROW(subtract)
ONE_SOURCE_ROW(light_max)
ONE_SOURCE_ROW(light_store)
ONE_SOURCE_ROW(light_store_keyed)

void BM_row_mix_over(benchmark::State& state) {
    bench_row(state, [](kernel_rows& r, fixed_pair step) {
        bitmap_row_mix_over(r.dst.data(), r.light.data(), r.unlit.data(), r.lit.data(), 0, {}, step,
                            row_pixels);
    });
}
BENCHMARK(BM_row_mix_over)->Arg(0x10000)->Arg(0x8000);

void BM_row_mix_copy(benchmark::State& state) {
    bench_row(state, [](kernel_rows& r, fixed_pair step) {
        bitmap_row_mix_copy(r.dst.data(), r.light.data(), r.unlit.data(), r.lit.data(), 0, {}, step,
                            row_pixels);
    });
}
BENCHMARK(BM_row_mix_copy)->Arg(0x10000)->Arg(0x8000);

void BM_row_lit_over(benchmark::State& state) {
    bench_row(state, [](kernel_rows& r, fixed_pair step) {
        bitmap_row_lit_over(r.dst.data(), r.light.data(), r.lit.data(), 0, {}, step, row_pixels);
    });
}
BENCHMARK(BM_row_lit_over)->Arg(0x10000)->Arg(0x8000);

// ---- Four-point draws by size and scale ----------------------------------------------------

// A size x size sprite frame (translucent edge, range 1) or an opaque tile (range 0) at scale
// range(2), drawn at a fixed place of a 640 x 480 target times the scale.
void BM_draw_quad(benchmark::State& state) {
    const std::int32_t size = static_cast<std::int32_t>(state.range(0));
    const bool translucent = state.range(1) != 0;
    const std::int32_t scale = static_cast<std::int32_t>(state.range(2));
    const straight_image& image = scene().images[translucent ? 2 : 0];
    std::vector<std::uint32_t> pixels(image.pixels.size());
    std::transform(image.pixels.begin(), image.pixels.end(), pixels.begin(),
                   [](std::uint32_t p) { return premultiplied(p) ^ 0xff000000; });
    const bitmap source = tarvine::glimmora::testing::bitmap_of(image.width, image.height, pixels);
    std::vector<std::uint32_t> color(640 * 480 * scale * scale), light(color.size());
    const pixel_target target{color.data(), light.data(), 640 * scale, 640 * scale, 480 * scale};
    const std::int32_t x = 100 * scale, y = 100 * scale, w = size * scale;
    const std::int32_t u = (64 - size) / 2;  // the middle of the first frame
    const std::array<quad_corner, 4> corners{
        quad_corner{x << 16, y << 16, u << 16, u << 16},
        {(x + w) << 16, y << 16, (u + size) << 16, u << 16},
        {(x + w) << 16, (y + w) << 16, (u + size) << 16, (u + size) << 16},
        {x << 16, (y + w) << 16, u << 16, (u + size) << 16}};
    const render_state rs;
    for (auto _ : state) {
        draw_quad(target, corners, &source.data(), rs);
        benchmark::DoNotOptimize(color.data());
    }
    set_per_pixel(state, std::int64_t{w} * w);
}
BENCHMARK(BM_draw_quad)->ArgsProduct({{8, 16, 32, 64}, {0, 1}, {1, 2, 3}});

// ---- The typical frame ---------------------------------------------------------------------

// With changing_tints every frame, the first included, moves the tints on by one step.
template <class Frame>
void bench_frame(benchmark::State& state, bool changing_tints = false) {
    const int scale = static_cast<int>(state.range(0));
    Frame frame(scene(), scale);
    int step = 0;
    auto draw = [&] {
        if constexpr (requires { frame.set_tint_step(1); })
            if (changing_tints)
                frame.set_tint_step(++step);
        frame.draw();
    };
    using clock = std::chrono::steady_clock;
    auto t0 = clock::now();
    draw();
    const double first_ms = std::chrono::duration<double, std::milli>(clock::now() - t0).count();
    for (int i = 0; i < 20; ++i)
        draw();
    std::vector<double> ms;
    for (auto _ : state) {
        t0 = clock::now();
        draw();
        const double elapsed = std::chrono::duration<double>(clock::now() - t0).count();
        state.SetIterationTime(elapsed);
        ms.push_back(elapsed * 1e3);
    }
    std::nth_element(ms.begin(), ms.begin() + ms.size() / 2, ms.end());
    state.counters["median_ms"] = ms[ms.size() / 2];
    state.counters["first_ms"] = first_ms;
}

void BM_frame_routines(benchmark::State& state) {
    bench_frame<routines_frame>(state);
}
void BM_frame_pixman(benchmark::State& state) {
    bench_frame<pixman_frame>(state);
}
void BM_frame_routines_changing_tints(benchmark::State& state) {
    bench_frame<routines_frame>(state, true);
}
void BM_frame_pixman_changing_tints(benchmark::State& state) {
    bench_frame<pixman_frame>(state, true);
}
void BM_frame_sdl2(benchmark::State& state) {
    bench_frame<sdl_frame>(state);
}
void BM_frame_memcpy_floor(benchmark::State& state) {
    bench_frame<floor_frame>(state);
}
BENCHMARK(BM_frame_routines)
    ->Arg(1)
    ->Arg(2)
    ->Iterations(200)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_frame_pixman)
    ->Arg(1)
    ->Arg(2)
    ->Iterations(200)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_frame_routines_changing_tints)
    ->Arg(1)
    ->Arg(2)
    ->Iterations(200)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_frame_pixman_changing_tints)
    ->Arg(1)
    ->Arg(2)
    ->Iterations(200)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_frame_sdl2)
    ->Arg(1)
    ->Arg(2)
    ->Iterations(200)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_frame_memcpy_floor)
    ->Arg(1)
    ->Arg(2)
    ->Iterations(200)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

enum class frames { first, second, warm, changing_tints };

template <class Frame>
int count_instructions(int scale, frames which) {
    Frame frame(scene(), scale);
    if (which == frames::first || which == frames::second) {
        if (which == frames::second)
            frame.draw();
        CALLGRIND_TOGGLE_COLLECT;
        frame.draw();
        CALLGRIND_TOGGLE_COLLECT;
        return 0;
    }
    int step = 0;
    auto draw = [&] {
        if constexpr (requires { frame.set_tint_step(1); })
            if (which == frames::changing_tints)
                frame.set_tint_step(++step);
        frame.draw();
    };
    for (int i = 0; i < 20; ++i)
        draw();
    CALLGRIND_TOGGLE_COLLECT;
    for (int i = 0; i < 10; ++i)
        draw();
    CALLGRIND_TOGGLE_COLLECT;
    return 0;
}

frames frames_of(const std::string& name) {
    if (name.ends_with("-first"))
        return frames::first;
    if (name.ends_with("-second"))
        return frames::second;
    return name.ends_with("-changing") ? frames::changing_tints : frames::warm;
}

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        char name[32];
        int scale = 0;
        if (std::sscanf(argv[i], "--callgrind=%31[a-z0-9-],%d", name, &scale) != 2)
            continue;
        const std::string n = name;
        const std::string renderer = n.substr(0, n.find('-'));
        const frames which = frames_of(n);
        if (n != renderer && n != renderer + "-first" && n != renderer + "-second" &&
            (n != renderer + "-changing" || renderer == "sdl2" || renderer == "floor")) {
            std::fprintf(stderr, "unknown frames %s\n", name);
            return 2;
        }
        if (renderer == "routines")
            return count_instructions<routines_frame>(scale, which);
        if (renderer == "pixman")
            return count_instructions<pixman_frame>(scale, which);
        if (renderer == "sdl2")
            return count_instructions<sdl_frame>(scale, which);
        if (renderer == "floor" && which == frames::warm)
            return count_instructions<floor_frame>(scale, which);
        std::fprintf(stderr, "unknown renderer %s\n", name);
        return 2;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
