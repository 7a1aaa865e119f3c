// The typical frame (tarvine/glimmora/software/tests/typical_frame.hpp, 1463 draws) drawn
// through the display by each display driver, and by SDL2's own renderer on its "opengl" render
// driver as the peer, in milliseconds per frame: the median of 200 frames after 20 warm-up
// frames, each frame its draws and the present, with glFinish before the clock stops; one
// window open at a time. Needs an X server with OpenGL, e.g.
//   vblank_mode=0 xvfb-run -a -s "-screen 0 1920x1080x24" build-release/bench_display_frame
// The counter median_ms is the figure, and cpu_ms the median processor time a frame took in
// all threads of the process together (the OpenGL renderer's threads included, the X server's
// not); BM_display_frame/DRIVER/SCALE names the run, driver 0 being "software", 1 "opengl3"
// and 2 the peer. For "opengl3" the counters draws and uniforms
// give its glDrawArrays and glUniform calls per frame.

#include <GL/glew.h>
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "tarvine/glimmora/bitmap.hpp"
#include "tarvine/glimmora/display.hpp"
#include "tarvine/glimmora/opengl3/opengl3_display.hpp"
#include "tarvine/glimmora/software/tests/typical_frame.hpp"
#include "tarvine/glimmora/tests/bitmap_test_support.hpp"
#include "tarvine/libs/sdl/sdl_system.hpp"

#include "sdl_frame_draws.hpp"

namespace {

using namespace tarvine::glimmora;
using namespace tarvine::glimmora::software_driver::testing;

const char* const driver_names[] = {"software", "opengl3", "sdl2 opengl"};
constexpr int peer = 2;

const typical_frame& the_frame() {
    static const typical_frame frame = make_typical_frame();
    return frame;
}

class display_frame {
public:
    explicit display_frame(display& d) : display_(d) {
        for (const straight_image& image : frame_.images) {
            std::vector<std::uint32_t> pixels(image.pixels.size());
            std::transform(image.pixels.begin(), image.pixels.end(), pixels.begin(),
                           [](std::uint32_t p) { return premultiplied(p) ^ 0xff000000; });
            bitmaps_.push_back(
                tarvine::glimmora::testing::bitmap_of(image.width, image.height, pixels));
        }
        for (const frame_draw& draw : frame_.draws) {
            render_state s;
            s.mode = draw.mode == blend::add ? draw_mode::add : draw_mode::over;
            s.alpha = draw.alpha;
            s.mirror_x = draw.mirrored;
            if (!draw.fill && draw.color != 0xffffff)
                s.set_color_transform(make_color_transform(draw.color, 0, 0));
            states_.push_back(s);
        }
    }

    void draw() {
        display_.clear(clear_color);
        for (std::size_t i = 0; i < frame_.draws.size(); ++i) {
            const frame_draw& d = frame_.draws[i];
            if (d.fill)
                display_.fill(d.color, to_float(d.target), states_[i]);
            else
                display_.draw(bitmaps_[std::size_t(d.image)], to_float(d.target),
                              to_float(d.source), states_[i]);
        }
        display_.present();
        glFinish();
    }

private:
    const typical_frame& frame_ = the_frame();
    display& display_;
    std::vector<bitmap> bitmaps_;
    std::vector<render_state> states_;
};

// The same scene through SDL2's renderer: the straight images as static textures, tints and
// fades as its colour and alpha modulation, mirrors as its flip, the canvas scaled by
// multiplying the target rectangles. SDL turns batching off when a render driver is named,
// unless batching is asked for too.
class sdl_frame {
public:
    explicit sdl_frame(int scale) : scale_(scale) {
        SDL_SetHint(SDL_HINT_RENDER_DRIVER, "opengl");
        SDL_SetHint(SDL_HINT_RENDER_BATCHING, "1");
        window_ = SDL_CreateWindow("peer", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                   typical_frame::width * scale, typical_frame::height * scale,
                                   SDL_WINDOW_OPENGL);
        if (window_)
            renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED);
        SDL_RendererInfo info{};
        if (!renderer_ || SDL_GetRendererInfo(renderer_, &info) != 0 ||
            std::strcmp(info.name, "opengl") != 0)
            return;
        for (const straight_image& image : frame_.images) {
            SDL_Texture* t = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888,
                                               SDL_TEXTUREACCESS_STATIC, image.width, image.height);
            if (!t || SDL_UpdateTexture(t, nullptr, image.pixels.data(), image.width * 4) != 0)
                return;
            textures_.push_back(t);
        }
        ready_ = true;
    }
    sdl_frame(const sdl_frame&) = delete;
    sdl_frame& operator=(const sdl_frame&) = delete;
    ~sdl_frame() {
        for (SDL_Texture* t : textures_)
            SDL_DestroyTexture(t);
        if (renderer_)
            SDL_DestroyRenderer(renderer_);
        if (window_)
            SDL_DestroyWindow(window_);
        SDL_ResetHint(SDL_HINT_RENDER_DRIVER);
        SDL_ResetHint(SDL_HINT_RENDER_BATCHING);
    }

    bool ready() const { return ready_; }

    void draw() {
        SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        SDL_RenderClear(renderer_);
        draw_frame_with_sdl(renderer_, textures_, frame_, scale_);
        SDL_RenderPresent(renderer_);
        glFinish();
    }

private:
    const typical_frame& frame_ = the_frame();
    int scale_;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    std::vector<SDL_Texture*> textures_;
    bool ready_ = false;
};

// The processor time of every thread of the process, the renderer's own threads included, in
// seconds: on a machine shared with other work it varies less than the wall clock.
double process_cpu_seconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

double median(std::vector<double> values) {
    const auto middle = values.begin() + std::ptrdiff_t(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

template <typename Frame>
void time_frames(benchmark::State& state, Frame& frame) {
    using clock = std::chrono::steady_clock;
    std::vector<double> ms, cpu_ms;
    for (auto _ : state) {
        const double cpu0 = process_cpu_seconds();
        const auto t0 = clock::now();
        frame.draw();
        const double elapsed = std::chrono::duration<double>(clock::now() - t0).count();
        cpu_ms.push_back((process_cpu_seconds() - cpu0) * 1e3);
        state.SetIterationTime(elapsed);
        ms.push_back(elapsed * 1e3);
    }
    state.counters["median_ms"] = median(ms);
    state.counters["cpu_ms"] = median(cpu_ms);
}

constexpr int warm_up_frames = 20;

void BM_display_frame(benchmark::State& state) {
    const tarvine::sdl_system sdl(tarvine::sdl_init_video);
    const int scale = static_cast<int>(state.range(1));
    state.SetLabel(driver_names[state.range(0)]);
    if (state.range(0) == peer) {
        sdl_frame frame(scale);
        if (!frame.ready()) {
            state.SkipWithError(
                ("SDL2's OpenGL renderer did not open: " + std::string(SDL_GetError())).c_str());
            return;
        }
        for (int i = 0; i < warm_up_frames; ++i)
            frame.draw();
        time_frames(state, frame);
        return;
    }
    display_settings settings(typical_frame::width, typical_frame::height);
    settings.driver = driver_names[state.range(0)];
    settings.pixel_scale = scale;
    display d(settings);
    if (d.settings().driver != settings.driver ||
        d.settings().pixel_scale != settings.pixel_scale) {
        state.SkipWithError("the display did not open as asked");
        return;
    }
    display_frame frame(d);
    for (int i = 0; i < warm_up_frames; ++i)
        frame.draw();
    const auto* gl = dynamic_cast<const opengl3_driver::opengl3_display_impl*>(d.driver());
    const std::uint64_t draws = gl ? gl->draw_calls() : 0;
    const std::uint64_t uniforms = gl ? gl->uniform_calls() : 0;
    time_frames(state, frame);
    if (gl) {
        const auto frames = static_cast<double>(state.iterations());
        state.counters["draws"] = static_cast<double>(gl->draw_calls() - draws) / frames;
        state.counters["uniforms"] = static_cast<double>(gl->uniform_calls() - uniforms) / frames;
    }
}
BENCHMARK(BM_display_frame)
    ->ArgsProduct({{0, 1, peer}, {1, 2}})
    ->Iterations(200)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
