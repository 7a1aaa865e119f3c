// Reading every entry of a 64 MiB resource archive of 2,000 mixed files (a third each stored,
// xz and zstd; text-like and random contents), against reading the same files from a plain
// directory through a directory archive. Bytes per second count the delivered (decompressed)
// bytes.
//
// The assets_* cases do what a game start does, on the corpus of asset_corpus.hpp: every pass
// opens the archive, lists it and reads every file, each into a string of its own. The peer is
// plain open/fstat/read/close of the same files in the same program; assets_sha512 is the
// digest's own speed on the same bytes, the bound of the archives that carry digests. The *_vs_*
// cases run ours and the peer pass by pass (paired.hpp); assets_start_up opens the archive and
// reads 50 small files.
//
// The assets_* cases do what a game start does on the corpus of asset_corpus.hpp: every pass
// opens the archive, lists it and reads every file. Their peer is plain open/fstat/read/close
// of the same files in the same program; sha512 is the digest's own speed on the same bytes,
// the bound of the archives that carry digests.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <unistd.h>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <random>
#include <stdexcept>

#include "bench/asset_corpus.hpp"
#include "bench/paired.hpp"
#include "tarvine/fs/dir_archive.hpp"
#include "tarvine/fs/res_archive.hpp"
#include "tarvine/fs/res_archive_writer.hpp"
#include "tarvine/util/hash.hpp"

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

// The asset corpus as loose files and as three archives of it, made on first use.
struct asset_corpus {
    stdfs::path dir;
    std::vector<std::string> paths;  // native paths of the loose files
    std::vector<std::string> small;  // 50 files below 4 KiB, spread over the corpus
    std::size_t bytes = 0;

    asset_corpus() {
        dir = stdfs::temp_directory_path() / ("tarvine_bench_assets_" + std::to_string(::getpid()));
        for (const auto& [name, contents] : tarvine::bench::asset_files()) {
            const stdfs::path path = dir / "files" / name;
            stdfs::create_directories(path.parent_path());
            corpus::write(path, contents);
            paths.push_back(path.string());
            bytes += contents.size();
            if (contents.size() < 4096 && small.size() < 50 && paths.size() % 3 == 0)
                small.push_back(name);
        }
    }
    ~asset_corpus() { stdfs::remove_all(dir); }

    // Packs every file by one method into an archive of the given version; returns its path.
    std::string archive(uint32_t method, int32_t version) {
        const std::string file =
            "assets_" + std::to_string(method) + "_v" + std::to_string(version) + ".res";
        const stdfs::path path = dir / file;
        if (!stdfs::exists(path)) {
            const auto& files = tarvine::bench::asset_files();
            std::vector<const std::pair<const std::string, std::string>*> order;
            for (const auto& f : files)
                order.push_back(&f);
            std::vector<fs::res_archive_record> records(order.size());
            tarvine::bench::for_each_parallel(order.size(), [&](std::size_t i) {
                records[i] = fs::make_res_record(order[i]->first, order[i]->second, method);
            });
            corpus::write(path, fs::encode_res_archive(records, version));
        }
        return path.string();
    }
};

asset_corpus& assets() {
    static asset_corpus c;
    return c;
}

std::string read_plain(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0)
        throw std::runtime_error("cannot open " + path);
    std::string data(static_cast<std::size_t>(st.st_size), '\0');
    std::size_t done = 0;
    while (done < data.size()) {
        const ssize_t got = ::read(fd, data.data() + done, data.size() - done);
        if (got <= 0)
            break;
        done += static_cast<std::size_t>(got);
    }
    ::close(fd);
    data.resize(done);
    return data;
}

// Each file into a string of its own, as the plain reads do.
// Each file into a string of its own, as the plain reads do.
void read_listed(fs::archive& archive, const fs::name_list& names) {
    std::size_t bytes = 0;
    for (const std::string& name : names) {
        std::string out;
        archive.read(name, out);
        bytes += out.size();
        benchmark::DoNotOptimize(out.data());
    }
    if (bytes != assets().bytes)
        throw std::runtime_error("wrong number of bytes read");
}

// One game start's worth of reading: open, list, read everything.
void res_archive_pass(const std::string& file) {
    fs::res_archive archive(file);
    read_listed(archive, archive.list_prefix(""));
}

void dir_archive_pass() {
    fs::dir_archive archive((assets().dir / "files").string());
    read_listed(archive, archive.list(""));
}

void plain_read_pass() {
    for (const std::string& path : assets().paths) {
        const std::string data = read_plain(path);
        benchmark::DoNotOptimize(data.data());
    }
}

void sha512_pass() {
    for (const auto& [name, contents] : tarvine::bench::asset_files())
        benchmark::DoNotOptimize(tarvine::sha512(contents));
}

void run_passes(benchmark::State& state, const std::function<void()>& pass) {
    for (auto _ : state)
        pass();
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * assets().bytes));
}

void assets_res_archive(benchmark::State& state, uint32_t method, int32_t version) {
    const std::string file = assets().archive(method, version);
    run_passes(state, [&] { res_archive_pass(file); });
}

void assets_dir_archive(benchmark::State& state) {
    run_passes(state, dir_archive_pass);
}
void assets_plain_read(benchmark::State& state) {
    run_passes(state, plain_read_pass);
}
void assets_sha512(benchmark::State& state) {
    run_passes(state, sha512_pass);
}

// Side by side with a peer, pass by pass (paired.hpp).
void assets_paired(benchmark::State& state, const std::function<void()>& ours,
                   const std::function<void()>& peer) {
    using tarvine::bench::thread_cpu_seconds_of;
    tarvine::bench::run_paired(
        state, [&] { return thread_cpu_seconds_of(ours); },
        [&] { return thread_cpu_seconds_of(peer); });
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * assets().bytes));
}

void assets_stored_v0_vs_plain_read(benchmark::State& state) {
    const std::string file = assets().archive(fs::res_method_stored, 0);
    assets_paired(
        state, [&] { res_archive_pass(file); }, plain_read_pass);
}

void assets_dir_archive_vs_plain_read(benchmark::State& state) {
    assets_paired(state, dir_archive_pass, plain_read_pass);
}

// Against the digest alone, the bound of an archive with digests.
void assets_stored_vs_sha512(benchmark::State& state) {
    const std::string file = assets().archive(fs::res_method_stored, 1);
    assets_paired(
        state, [&] { res_archive_pass(file); }, sha512_pass);
}

// A game start that needs a handful of small files: open, then 50 reads.
void assets_start_up(benchmark::State& state, uint32_t method, int32_t version) {
    const std::string file = assets().archive(method, version);
    std::string out;
    for (auto _ : state) {
        fs::res_archive archive(file);
        for (const std::string& name : assets().small) {
            archive.read(name, out);
            benchmark::DoNotOptimize(out.data());
        }
    }
}

BENCHMARK_CAPTURE(assets_res_archive, zstd, fs::res_method_zstd, 1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(assets_res_archive, stored, fs::res_method_stored, 1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(assets_res_archive, stored_v0, fs::res_method_stored, 0)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(assets_dir_archive)->Unit(benchmark::kMillisecond);
BENCHMARK(assets_plain_read)->Unit(benchmark::kMillisecond);
BENCHMARK(assets_sha512)->Unit(benchmark::kMillisecond);
BENCHMARK(assets_stored_v0_vs_plain_read)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(assets_dir_archive_vs_plain_read)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(assets_stored_vs_sha512)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK_CAPTURE(assets_start_up, zstd, fs::res_method_zstd, 1)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(assets_start_up, stored_v0, fs::res_method_stored, 0)
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
