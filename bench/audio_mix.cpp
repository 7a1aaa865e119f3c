// The audio engine's two hot paths. Mixing: N looping streams over sample clips decoded from an
// Opus file (volumes 192 left, 160 right) mixed into a 48 kHz stereo S16 buffer, 1024 frames a
// pass, beside SDL's own SDL_MixAudioFormat mixing the same samples (N calls at volume 96 of
// 128, about the same gain). Decoding: a 10 s Opus file collected into a sample clip; the
// counter "x_real_time" is seconds of sound decoded per second.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "tarvine/audio/loader.hpp"
#include "tarvine/audio/mixer.hpp"
#include "tarvine/audio/sample_clip.hpp"
#include "tarvine/audio/tests/fixtures.hpp"
#include "tarvine/libs/sdl/sdl_audio.hpp"

namespace {

using namespace tarvine::audio;

constexpr std::size_t frames_per_pass = 1024;
constexpr std::size_t pass_bytes = frames_per_pass * 4;

const std::string& ten_seconds_opus() {
    static const std::string bytes =
        testing::make_opus("synth 10 sine 220-880 sine 330 vol 0.4 tremolo 3");
    return bytes;
}

const sample_clip& decoded() {
    static const clip_ptr clip = make_sample_clip(load(ten_seconds_opus(), "opus"));
    return static_cast<const sample_clip&>(*clip);
}

void frames_counter(benchmark::State& state) {
    state.counters["ns_per_frame"] =
        benchmark::Counter(static_cast<double>(state.iterations() * frames_per_pass),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void mix_streams(benchmark::State& state) {
    const std::size_t count = static_cast<std::size_t>(state.range(0));
    const clip_ptr clip(&decoded());
    stream_list streams;
    for (std::size_t i = 0; i < count; ++i) {
        auto source = clip->make_source();
        source->seek(i * 4801 * 2);  // each stream at its own place in the sound
        testing::add_stream(streams, std::move(source), 192, 160, true);
    }
    std::vector<std::uint8_t> out(pass_bytes);
    for (auto _ : state) {
        mix_pass(streams, out.data(), out.size());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    frames_counter(state);
}

void sdl_mix_audio_format(benchmark::State& state) {
    const std::size_t count = static_cast<std::size_t>(state.range(0));
    const auto& samples = decoded().samples();
    const std::size_t passes = samples.size() / (frames_per_pass * 2);
    std::vector<std::size_t> places(count);
    for (std::size_t i = 0; i < count; ++i)
        places[i] = i * 4801 % passes;
    std::vector<std::uint8_t> out(pass_bytes);
    for (auto _ : state) {
        std::memset(out.data(), 0, out.size());
        for (std::size_t& place : places) {
            const auto* from =
                reinterpret_cast<const std::uint8_t*>(samples.data() + place * frames_per_pass * 2);
            tarvine::sdl::mix_audio_s16(out.data(), from, pass_bytes, 96);
            place = place + 1 < passes ? place + 1 : 0;
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    frames_counter(state);
}

void decode_opus_to_sample_clip(benchmark::State& state) {
    const std::string& bytes = ten_seconds_opus();
    for (auto _ : state)
        benchmark::DoNotOptimize(make_sample_clip(load(bytes, "opus")));
    state.counters["x_real_time"] =
        benchmark::Counter(10.0, benchmark::Counter::kIsIterationInvariantRate);
}

}  // namespace

BENCHMARK(mix_streams)->Arg(1)->Arg(8)->Arg(32);
BENCHMARK(sdl_mix_audio_format)->Arg(1)->Arg(8)->Arg(32);
BENCHMARK(decode_opus_to_sample_clip)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
