// Reading every entry of a 64 MiB resource archive of 2,000 mixed files (a third each stored,
// xz and zstd; text-like and random contents), against reading the same files from a plain
// directory through a directory archive. Bytes per second count the delivered (decompressed)
// bytes.

#include <benchmark/benchmark.h>

#include <unistd.h>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <random>

#include "tarvine/util/fs/dir_archive.hpp"
#include "tarvine/util/fs/res_archive.hpp"
#include "tarvine/util/fs/res_archive_writer.hpp"

namespace {

namespace fs = tarvine::fs;
namespace stdfs = std::filesystem;

constexpr int file_count = 2000;
constexpr std::size_t total_size = std::size_t(64) << 20;

std::string make_contents(int i, std::size_t size) {
    std::mt19937 random(static_cast<unsigned>(i));
    std::string data;
    data.reserve(size);
    if (i % 2 == 0) {
        // Text-like: words from a small vocabulary, as in data and script files.
        static const char* words[] = {
            "monster", "door", "tile", "x=",      "y=",     "health", "0", "12",
            "{",       "}",    "name", "\"key\"", "sprite", "layer",  "\n"};
        while (data.size() < size) {
            data += words[random() % std::size(words)];
            data += ' ';
        }
        data.resize(size);
    } else {
        for (std::size_t k = 0; k < size; ++k)
            data.push_back(static_cast<char>(random()));
    }
    return data;
}

struct corpus {
    stdfs::path dir;
    std::string archive_mixed;
    std::string archive_stored;
    std::vector<std::string> names;
    std::size_t bytes = 0;

    corpus() {
        dir = stdfs::temp_directory_path() / ("tarvine_bench_res_" + std::to_string(::getpid()));
        stdfs::create_directories(dir / "files");
        std::mt19937 random(7);
        double weight_sum = 0;
        std::vector<double> weights(file_count);
        for (double& w : weights)
            weight_sum += (w = 0.2 + (random() % 1000) / 500.0);
        std::map<std::string, std::string> files;
        for (int i = 0; i < file_count; ++i) {
            const std::size_t size = static_cast<std::size_t>(total_size * weights[i] / weight_sum);
            char name_text[32];
            std::snprintf(name_text, sizeof name_text, "d%d/f%d", i % 20, i);
            const std::string name = name_text;
            files[name] = make_contents(i, size);
            stdfs::create_directories((dir / "files" / name).parent_path());
            write(dir / "files" / name, files[name]);
            bytes += size;
        }
        // Compression at level 22 is slow: spread it over a few threads.
        std::vector<std::future<fs::res_archive_record>> jobs;
        int index = 0;
        for (const auto& [name, data] : files) {
            names.push_back(name);
            const uint32_t method = static_cast<uint32_t>(index++ % 3);
            jobs.push_back(std::async(std::launch::async, [&name = name, &data = data, method] {
                return fs::make_res_record(name, data, method);
            }));
            if (jobs.size() % 4 == 0)
                jobs[jobs.size() - 4].wait();
        }
        std::vector<fs::res_archive_record> mixed;
        for (auto& job : jobs)
            mixed.push_back(job.get());
        write(dir / "mixed.res", fs::encode_res_archive(mixed, 1));
        write(dir / "stored.res", fs::pack_res_archive(files, fs::res_method_stored));
        write(dir / "stored_v0.res", fs::pack_res_archive(files, fs::res_method_stored, 0));
    }
    ~corpus() { stdfs::remove_all(dir); }

    static void write(const stdfs::path& path, const std::string& data) {
        std::ofstream(path, std::ios::binary) << data;
    }
};

corpus& data() {
    static corpus c;
    return c;
}

void read_all(benchmark::State& state, fs::archive& archive) {
    std::string out;
    for (auto _ : state) {
        for (const std::string& name : data().names) {
            archive.read(name, out);
            benchmark::DoNotOptimize(out.data());
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data().bytes));
}

// mixed.res: a third each stored, xz, zstd; stored.res: all stored; stored_v0.res: all stored in
// version 0, which has no digests, so what is left is the cost of the archive's own reading.
void BM_res_archive(benchmark::State& state, const char* file) {
    fs::res_archive archive((data().dir / file).string());
    read_all(state, archive);
}

void BM_plain_directory(benchmark::State& state) {
    fs::dir_archive archive((data().dir / "files").string());
    read_all(state, archive);
}

BENCHMARK_CAPTURE(BM_res_archive, mixed, "mixed.res")->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK_CAPTURE(BM_res_archive, stored, "stored.res")->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK_CAPTURE(BM_res_archive, stored_without_digests, "stored_v0.res")
    ->Unit(benchmark::kMillisecond)
    ->MinTime(3);
BENCHMARK(BM_plain_directory)->Unit(benchmark::kMillisecond)->MinTime(3);

}  // namespace

BENCHMARK_MAIN();
