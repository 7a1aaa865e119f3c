// Throughput of the decompression wrappers and of text normalisation on 4 MiB, next to the
// zstd and xz command-line tools decoding the same files. The tools are timed by the CPU time
// of their whole process (user + system, so a loaded machine does not count against them);
// their start-up cost is measured separately on an empty input so that it can be taken off.
// The *_corpus_vs_tool cases do the same on one 64 MiB stream: the asset corpus of
// asset_corpus.hpp, packed whole.

#include "bench/asset_corpus.hpp"
#include "bench/paired.hpp"
#include "tarvine/libs/lzma.hpp"
#include "tarvine/libs/zstd.hpp"
#include "tarvine/util/normalize_text.hpp"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <random>
#include <stdexcept>

extern char** environ;

namespace {

constexpr std::size_t data_size = 4 << 20;

// Text-like data with CR LF line ends, mixed vocabulary and some non-ASCII words: it compresses
// about as well as the game's scripts and tables.
const std::string& sample() {
    static const std::string data = [] {
        static const char* const words[] = {"door",
                                            "tile",
                                            "harrow",
                                            "mere",
                                            "lantern",
                                            "=",
                                            "{",
                                            "}",
                                            "0",
                                            "17",
                                            "-3.25",
                                            "\xc3\xa9t\xc3\xa9",
                                            ("stra\xc3\x9f"
                                             "e"),
                                            "\"name\"",
                                            "spawn",
                                            "trigger",
                                            "if",
                                            "then",
                                            "end",
                                            "x",
                                            "y",
                                            "width"};
        std::mt19937 rng(42);
        std::string s;
        s.reserve(data_size + 64);
        while (s.size() < data_size) {
            const int n = 3 + static_cast<int>(rng() % 9);
            for (int i = 0; i < n; ++i) {
                s += words[rng() % std::size(words)];
                s += ' ';
            }
            s += std::to_string(rng() % 100000);
            s += "\r\n";
        }
        s.resize(data_size);
        return s;
    }();
    return data;
}

const std::string& zstd_data() {
    static const std::string packed = tarvine::zstd_compress(sample());
    return packed;
}

const std::string& xz_data() {
    static const std::string packed = tarvine::lzma_compress(sample());
    return packed;
}

struct packed_corpus {
    std::string plain;
    std::string zstd;
    std::string xz;

    packed_corpus() {
        for (const auto& [name, contents] : tarvine::bench::asset_files())
            plain += contents;
        auto xz_job =
            std::async(std::launch::async, [this] { return tarvine::lzma_compress(plain); });
        zstd = tarvine::zstd_compress(plain);
        xz = xz_job.get();
    }
};

const packed_corpus& corpus() {
    static const packed_corpus packed;
    return packed;
}

std::string write_temp(const std::string& name, const std::string& bytes) {
    const auto path = std::filesystem::temp_directory_path() /
                      ("tarvine_bench_" + std::to_string(getpid()) + name);
    std::ofstream(path, std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return path.string();
}

// Runs `tool -d -c file` with its output discarded; returns the CPU seconds the process used.
double run_tool(const char* tool, const std::string& file) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    const char* argv[] = {tool, "-d", "-c", file.c_str(), nullptr};
    pid_t pid = 0;
    const int rc =
        posix_spawnp(&pid, tool, &actions, nullptr, const_cast<char* const*>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        throw std::runtime_error(std::string("cannot start ") + tool);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error(std::string(tool) + " failed");
    const auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

void normalize_text(benchmark::State& state) {
    sample();
    for (auto _ : state)
        benchmark::DoNotOptimize(tarvine::normalize_text(sample()));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data_size));
}

void zstd_decompress(benchmark::State& state) {
    zstd_data();  // compressing at level 22 takes seconds: not part of the measurement
    for (auto _ : state)
        benchmark::DoNotOptimize(tarvine::zstd_decompress(zstd_data(), data_size));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data_size));
    state.counters["ratio"] =
        static_cast<double>(data_size) / static_cast<double>(zstd_data().size());
}

void lzma_decompress(benchmark::State& state) {
    xz_data();
    for (auto _ : state)
        benchmark::DoNotOptimize(tarvine::lzma_decompress(xz_data(), data_size));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data_size));
    state.counters["ratio"] =
        static_cast<double>(data_size) / static_cast<double>(xz_data().size());
}

void tool_decompress(benchmark::State& state, const char* tool, const std::string& packed,
                     std::size_t size) {
    const std::string file = write_temp(tool, packed);
    for (auto _ : state)
        state.SetIterationTime(run_tool(tool, file));
    std::filesystem::remove(file);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}

void zstd_tool(benchmark::State& state) {
    tool_decompress(state, "zstd", zstd_data(), data_size);
}
void xz_tool(benchmark::State& state) {
    tool_decompress(state, "xz", xz_data(), data_size);
}
// The same tools on an empty input: process start-up and exit only.
void zstd_tool_startup(benchmark::State& state) {
    tool_decompress(state, "zstd", tarvine::zstd_compress("x"), 1);
}
void xz_tool_startup(benchmark::State& state) {
    tool_decompress(state, "xz", tarvine::lzma_compress(""), 0);
}

// Ours and the tool alternately on the same bytes (paired.hpp); the tool's time includes its
// start-up, a millisecond or so.
void corpus_vs_tool(benchmark::State& state, const char* tool, const std::string& packed,
                    std::string (*decode)(const std::string&, std::optional<std::uint64_t>)) {
    const std::size_t size = corpus().plain.size();
    const std::string file = write_temp(tool, packed);
    tarvine::bench::run_paired(
        state,
        [&] {
            return tarvine::bench::thread_cpu_seconds_of(
                [&] { benchmark::DoNotOptimize(decode(packed, size)); });
        },
        [&] { return run_tool(tool, file); });
    std::filesystem::remove(file);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}

void zstd_corpus_vs_tool(benchmark::State& state) {
    corpus_vs_tool(state, "zstd", corpus().zstd, tarvine::zstd_decompress);
}

void xz_corpus_vs_tool(benchmark::State& state) {
    corpus_vs_tool(state, "xz", corpus().xz, tarvine::lzma_decompress);
}

}  // namespace

BENCHMARK(normalize_text)->Unit(benchmark::kMillisecond);
BENCHMARK(zstd_decompress)->Unit(benchmark::kMillisecond);
BENCHMARK(zstd_tool)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(zstd_tool_startup)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(lzma_decompress)->Unit(benchmark::kMillisecond);
BENCHMARK(xz_tool)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(xz_tool_startup)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(zstd_corpus_vs_tool)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(xz_corpus_vs_tool)->Unit(benchmark::kMillisecond)->UseManualTime();

BENCHMARK_MAIN();
