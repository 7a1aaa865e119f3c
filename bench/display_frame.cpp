// The typical frame (tarvine/glimmora/software/tests/typical_frame.hpp, 1463 draws) drawn
// through the display by each display driver, in milliseconds per frame: the median of 200
// frames after 20 warm-up frames, each frame its draws and the present, with glFinish before
// the clock stops; one display open at a time. Needs an X server with OpenGL, e.g.
//   vblank_mode=0 xvfb-run -a -s "-screen 0 1920x1080x24" build-release/bench_display_frame
// The counter median_ms is the figure; BM_display_frame/DRIVER/SCALE names the run, driver 0
// being "software" and 1 "opengl3".

#include <GL/glew.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "tarvine/glimmora/bitmap.hpp"
#include "tarvine/glimmora/display.hpp"
#include "tarvine/glimmora/software/tests/typical_frame.hpp"
#include "tarvine/glimmora/tests/bitmap_test_support.hpp"
#include "tarvine/libs/sdl/sdl_system.hpp"

namespace {

using namespace tarvine::glimmora;
using namespace tarvine::glimmora::software_driver::testing;

const char* const driver_names[] = {"software", "opengl3"};

class display_frame {
public:
    explicit display_frame(display& d) : display_(d) {
        static const typical_frame frame = make_typical_frame();
        frame_ = &frame;
        for (const straight_image& image : frame.images) {
            std::vector<std::uint32_t> pixels(image.pixels.size());
            std::transform(image.pixels.begin(), image.pixels.end(), pixels.begin(),
                           [](std::uint32_t p) { return premultiplied(p) ^ 0xff000000; });
            bitmaps_.push_back(
                tarvine::glimmora::testing::bitmap_of(image.width, image.height, pixels));
        }
        for (const frame_draw& draw : frame.draws) {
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
        for (std::size_t i = 0; i < frame_->draws.size(); ++i) {
            const frame_draw& d = frame_->draws[i];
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
    display& display_;
    const typical_frame* frame_;
    std::vector<bitmap> bitmaps_;
    std::vector<render_state> states_;
};

void BM_display_frame(benchmark::State& state) {
    const tarvine::sdl_system sdl(tarvine::sdl_init_video);
    display_settings settings(typical_frame::width, typical_frame::height);
    settings.driver = driver_names[state.range(0)];
    settings.pixel_scale = static_cast<std::int32_t>(state.range(1));
    display d(settings);
    if (d.settings().driver != settings.driver ||
        d.settings().pixel_scale != settings.pixel_scale) {
        state.SkipWithError("the display did not open as asked");
        return;
    }
    display_frame frame(d);
    for (int i = 0; i < 20; ++i)
        frame.draw();
    using clock = std::chrono::steady_clock;
    std::vector<double> ms;
    for (auto _ : state) {
        const auto t0 = clock::now();
        frame.draw();
        const double elapsed = std::chrono::duration<double>(clock::now() - t0).count();
        state.SetIterationTime(elapsed);
        ms.push_back(elapsed * 1e3);
    }
    std::nth_element(ms.begin(), ms.begin() + std::ptrdiff_t(ms.size() / 2), ms.end());
    state.counters["median_ms"] = ms[ms.size() / 2];
    state.SetLabel(settings.driver);
}
BENCHMARK(BM_display_frame)
    ->ArgsProduct({{0, 1}, {1, 2}})
    ->Iterations(200)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
