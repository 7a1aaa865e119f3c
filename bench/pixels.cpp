// Pixel loops over a 640 x 480 plane (the game's canvas): the scalers, the reductions and the
// compositing, each on a canonical plane (contiguous rows, the fast path) and on the same picture
// stored column by column (the strided path every other layout takes). Rates are in source
// pixels per second.

#include <benchmark/benchmark.h>

#include <random>

#include "game/gfx/canvas.hpp"
#include "tarvine/glimmora/color_transform.hpp"
#include "tarvine/glimmora/pixel_scalers.hpp"
#include "tarvine/image/image_operations.hpp"

namespace {

using tarvine::pixel_plane;

constexpr int width = tarvine::corvel::canvas_width, height = tarvine::corvel::canvas_height;

// Sprite-like content: runs of a few colours, so the Scale2x and Scale3x rules take every branch.
pixel_plane make_plane(bool transposed) {
    pixel_plane p(width, height);
    std::mt19937 random(1);
    unsigned colour = 0;
    for (auto& e : p.elements) {
        if (random() % 8 == 0)
            colour = random() % 4 * 0x00404040u;
        e = colour;
    }
    if (!transposed)
        return p;
    pixel_plane t = p;
    t.x_step = height;
    t.y_step = 1;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            t(x, y) = p(x, y);
    return t;
}

template <typename Operation>
void run(benchmark::State& state, Operation operation) {
    const pixel_plane plane = make_plane(state.range(0) != 0);
    for (auto _ : state)
        benchmark::DoNotOptimize(operation(plane));
    state.SetItemsProcessed(state.iterations() * width * height);
    state.SetLabel(state.range(0) ? "strided" : "contiguous");
}

void scale2x(benchmark::State& state) {
    run(state, [](const pixel_plane& p) { return tarvine::scale2x(p); });
}
void scale3x(benchmark::State& state) {
    run(state, [](const pixel_plane& p) { return tarvine::scale3x(p); });
}
void scale_nearest(benchmark::State& state) {
    const int factor = static_cast<int>(state.range(1));
    run(state, [factor](const pixel_plane& p) { return tarvine::scale_nearest(p, factor); });
}
void downscale_by_2(benchmark::State& state) {
    run(state, [](const pixel_plane& p) { return tarvine::downscale(p, 2); });
}
void to_levels(benchmark::State& state) {
    run(state, [](const pixel_plane& p) { return tarvine::to_levels(p); });
}
void blend_over(benchmark::State& state) {
    pixel_plane dest(width, height);
    run(state, [&dest](const pixel_plane& p) {
        tarvine::blend_over(dest, p, 0, 0);
        return dest.elements[0];
    });
}
void apply_transform(benchmark::State& state) {
    const auto transform = tarvine::glimmora::make_color_transform(0x00c08040, 0x00202020, 0x10);
    run(state, [&transform](const pixel_plane& p) {
        unsigned sum = 0;
        for (unsigned e : p.elements)
            sum += transform.apply(e);
        return sum;
    });
}

BENCHMARK(scale2x)->Arg(0)->Arg(1);
BENCHMARK(scale3x)->Arg(0)->Arg(1);
BENCHMARK(scale_nearest)->ArgsProduct({{0, 1}, {2, 3, 4, 5}});
BENCHMARK(downscale_by_2)->Arg(0)->Arg(1);
BENCHMARK(to_levels)->Arg(0)->Arg(1);
BENCHMARK(blend_over)->Arg(0)->Arg(1);
BENCHMARK(apply_transform)->Arg(0);

}  // namespace

BENCHMARK_MAIN();
