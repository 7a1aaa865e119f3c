// Resolving and reading 10,000 small files through engine paths (node lookup, holder
// resolution, directory archive read) against opening and reading each with std::ifstream.
// Both read the same files from a warm page cache; the ratio of the two times is the cost of
// the file system's layers.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "tarvine/fs/native_path.hpp"
#include "tarvine/fs/path.hpp"

namespace {

namespace stdfs = std::filesystem;

constexpr int file_count = 10000;
constexpr int folder_count = 100;

struct corpus {
    stdfs::path dir;
    std::vector<std::string> names;  // relative, "dNN/fNNNN.txt"

    corpus() {
        dir = stdfs::temp_directory_path() / ("tarvine_bench_paths_" + std::to_string(::getpid()));
        std::mt19937 random(11);
        for (int i = 0; i < file_count; ++i) {
            // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) on "d" + std::string.
            std::string name = "d";
            name += std::to_string(i % folder_count);
            name += "/f";
            name += std::to_string(i);
            name += ".txt";
            stdfs::create_directories((dir / name).parent_path());
            std::ofstream out(dir / name, std::ios::binary);
            const std::size_t size = 100 + random() % 1900;
            for (std::size_t k = 0; k < size; ++k)
                out.put(static_cast<char>('a' + random() % 26));
            names.push_back(name);
        }
    }
    ~corpus() {
        std::error_code ignored;
        stdfs::remove_all(dir, ignored);
    }
};

const corpus& files() {
    static corpus instance;
    return instance;
}

void read_with_ifstream(benchmark::State& state) {
    const corpus& c = files();
    std::size_t bytes = 0;
    for (auto _ : state) {
        for (const std::string& name : c.names) {
            std::ifstream in(c.dir / name, std::ios::binary);
            std::string data((std::istreambuf_iterator<char>(in)),
                             std::istreambuf_iterator<char>());
            bytes += data.size();
            benchmark::DoNotOptimize(data);
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
}

// The folder is held, as a data root is; every file's node is made, resolved and read afresh.
void read_through_paths(benchmark::State& state) {
    const corpus& c = files();
    const tarvine::fs::path folder = tarvine::fs::from_native(c.dir);
    std::size_t bytes = 0;
    for (auto _ : state) {
        for (const std::string& name : c.names) {
            const std::string data = (folder / name).read();
            bytes += data.size();
            benchmark::DoNotOptimize(data);
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
}

// Nothing held between files: the whole chain of nodes below the mount is made every time.
void read_through_parsed_paths(benchmark::State& state) {
    const corpus& c = files();
    const std::string folder = tarvine::fs::from_native(c.dir).to_string();
    std::size_t bytes = 0;
    for (auto _ : state) {
        for (const std::string& name : c.names) {
            const std::string data = tarvine::fs::path::parse(folder + "/" + name).read();
            bytes += data.size();
            benchmark::DoNotOptimize(data);
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
}

BENCHMARK(read_with_ifstream)->Unit(benchmark::kMillisecond);
BENCHMARK(read_through_paths)->Unit(benchmark::kMillisecond);
BENCHMARK(read_through_parsed_paths)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
