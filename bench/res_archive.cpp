// Reading every entry of a 64 MiB resource archive of 2,000 mixed files (a third each stored,
// xz and zstd; text-like and random contents), against reading the same files from a plain
// directory through a directory archive. Bytes per second count the delivered (decompressed)
// bytes.
//
// The assets_* cases do what a game start does, on the corpus of asset_corpus.hpp: every pass
// opens the archive, lists it and reads every file, each into a string of its own. The peers are
// plain open/fstat/read/close of the same files in the same program, and PhysFS reading the same
// files from a zip (deflated at zlib's default level, written here); assets_sha512 is the
// digest's own speed on the same bytes, the bound of the archives that carry digests. The *_vs_*
// cases run ours and a peer pass by pass (paired.hpp); assets_start_up opens the archive and
// reads 50 small files.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <physfs.h>
#include <sys/stat.h>
#include <zlib.h>

#include <unistd.h>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <random>
#include <sstream>
#include <stdexcept>

#include "bench/asset_corpus.hpp"
#include "bench/paired.hpp"
#include "tarvine/fs/dir_archive.hpp"
#include "tarvine/fs/res_archive.hpp"
#include "tarvine/fs/res_archive_writer.hpp"
#include "tarvine/util/bin_stream.hpp"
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

// One zip entry: raw deflate at zlib's default level, or stored where that does not make it
// smaller (the media files), as zip tools write them.
struct zip_entry {
    std::string name;
    std::string data;
    uint32_t crc = 0;
    uint32_t size = 0;
    uint16_t method = 0;
};

zip_entry make_zip_entry(const std::string& name, const std::string& contents) {
    zip_entry entry{name, contents, 0, static_cast<uint32_t>(contents.size()), 0};
    entry.crc = static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(contents.data()),
                                            static_cast<uInt>(contents.size())));
    z_stream z{};
    if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) !=
        Z_OK)
        throw std::runtime_error("deflateInit2 failed");
    std::string packed(deflateBound(&z, static_cast<uLong>(contents.size())), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(contents.data()));
    z.avail_in = static_cast<uInt>(contents.size());
    z.next_out = reinterpret_cast<Bytef*>(packed.data());
    z.avail_out = static_cast<uInt>(packed.size());
    const int status = deflate(&z, Z_FINISH);
    packed.resize(z.total_out);
    deflateEnd(&z);
    if (status != Z_STREAM_END)
        throw std::runtime_error("deflate failed on " + name);
    if (packed.size() < contents.size()) {
        entry.data = std::move(packed);
        entry.method = Z_DEFLATED;
    }
    return entry;
}

// A zip of the entries in order: local headers with the data, then the central directory.
std::string encode_zip(const std::vector<zip_entry>& entries) {
    using tarvine::write_u16;
    using tarvine::write_u32;
    std::ostringstream out;
    std::ostringstream central;
    const auto header = [](std::ostream& o, const zip_entry& e) {
        write_u16(o, 20);  // version needed to extract: 2.0, for deflate
        write_u16(o, 0);   // flags
        write_u16(o, e.method);
        write_u16(o, 0);                         // time
        write_u16(o, (46 << 9) | (1 << 5) | 1);  // date: 2026-01-01
        write_u32(o, e.crc);
        write_u32(o, static_cast<uint32_t>(e.data.size()));
        write_u32(o, e.size);
        write_u16(o, static_cast<uint16_t>(e.name.size()));
        write_u16(o, 0);  // extra field length
    };
    for (const zip_entry& e : entries) {
        const auto offset = static_cast<uint32_t>(out.tellp());
        write_u32(out, 0x04034b50);
        header(out, e);
        out << e.name << e.data;
        write_u32(central, 0x02014b50);
        write_u16(central, 20);  // made by
        header(central, e);
        write_u16(central, 0);  // comment length
        write_u16(central, 0);  // disk
        write_u16(central, 0);  // internal attributes
        write_u32(central, 0);  // external attributes
        write_u32(central, offset);
        central << e.name;
    }
    const auto central_offset = static_cast<uint32_t>(out.tellp());
    const std::string directory = central.str();
    out << directory;
    write_u32(out, 0x06054b50);
    write_u16(out, 0);
    write_u16(out, 0);
    write_u16(out, static_cast<uint16_t>(entries.size()));
    write_u16(out, static_cast<uint16_t>(entries.size()));
    write_u32(out, static_cast<uint32_t>(directory.size()));
    write_u32(out, central_offset);
    write_u16(out, 0);  // comment length
    return out.str();
}

// The asset corpus as loose files, as archives of ours and as a zip, made on first use.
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

    // The files of the corpus, for filling a table of packed entries in parallel.
    static std::vector<const std::pair<const std::string, std::string>*> file_order() {
        std::vector<const std::pair<const std::string, std::string>*> order;
        for (const auto& f : tarvine::bench::asset_files())
            order.push_back(&f);
        return order;
    }

    // The corpus as a zip, for PhysFS; returns its path.
    std::string zip() {
        const stdfs::path path = dir / "assets.zip";
        if (!stdfs::exists(path)) {
            const auto order = file_order();
            std::vector<zip_entry> entries(order.size());
            tarvine::bench::for_each_parallel(order.size(), [&](std::size_t i) {
                entries[i] = make_zip_entry(order[i]->first, order[i]->second);
            });
            corpus::write(path, encode_zip(entries));
        }
        return path.string();
    }

    // Packs every file by one method into an archive of the given version; returns its path.
    std::string archive(uint32_t method, int32_t version) {
        const std::string file =
            "assets_" + std::to_string(method) + "_v" + std::to_string(version) + ".res";
        const stdfs::path path = dir / file;
        if (!stdfs::exists(path)) {
            const auto order = file_order();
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

// PhysFS keeps its state per process: set up once, never torn down while the cases run.
void physfs_init() {
    static const bool ready = [] {
        if (PHYSFS_init(nullptr) == 0)
            throw std::runtime_error(std::string("PHYSFS_init: ") +
                                     PHYSFS_getErrorByCode(PHYSFS_getLastErrorCode()));
        return true;
    }();
    (void)ready;
}

// The same game start through PhysFS: mount the zip, then open, size and read every file. The
// names come from a ready list, as for the plain reads; ours lists the archive instead.
void physfs_pass(const std::string& zip) {
    if (PHYSFS_mount(zip.c_str(), "/", 1) == 0)
        throw std::runtime_error("cannot mount " + zip);
    std::size_t bytes = 0;
    for (const auto& [name, contents] : tarvine::bench::asset_files()) {
        PHYSFS_File* file = PHYSFS_openRead(name.c_str());
        if (file == nullptr)
            throw std::runtime_error("cannot open " + name + " in " + zip);
        std::string data(static_cast<std::size_t>(PHYSFS_fileLength(file)), '\0');
        const PHYSFS_sint64 got = PHYSFS_readBytes(file, data.data(), data.size());
        PHYSFS_close(file);
        if (got != static_cast<PHYSFS_sint64>(data.size()))
            throw std::runtime_error("short read of " + name + " in " + zip);
        bytes += data.size();
        benchmark::DoNotOptimize(data.data());
    }
    PHYSFS_unmount(zip.c_str());
    if (bytes != assets().bytes)
        throw std::runtime_error("wrong number of bytes read");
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
    // The corpus is written on first use: not inside the first timed pass.
    assets();
    for (auto _ : state)
        pass();
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * assets().bytes));
}

void assets_res_archive(benchmark::State& state, uint32_t method, int32_t version) {
    const std::string file = assets().archive(method, version);
    run_passes(state, [&] { res_archive_pass(file); });
}

void assets_physfs_zip(benchmark::State& state) {
    physfs_init();
    const std::string zip = assets().zip();
    run_passes(state, [&] { physfs_pass(zip); });
}

void assets_dir_archive(benchmark::State& state) {
    run_passes(state, dir_archive_pass);
}
// The listing alone, the part of a directory archive's pass that the plain reads, with their
// ready-made list, do not do.
void assets_dir_archive_list(benchmark::State& state) {
    const std::string root = (assets().dir / "files").string();
    for (auto _ : state) {
        fs::dir_archive archive(root);
        benchmark::DoNotOptimize(archive.list(""));
    }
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

// The same reads from the ready-made list the peer has: what is left once the listing is out.
void assets_dir_archive_reads_vs_plain_read(benchmark::State& state) {
    fs::name_list names;
    for (const auto& [name, contents] : tarvine::bench::asset_files())
        names.push_back(name);
    const std::string root = (assets().dir / "files").string();
    assets_paired(
        state,
        [&] {
            fs::dir_archive archive(root);
            read_listed(archive, names);
        },
        plain_read_pass);
}

// Against the digest alone, the bound of an archive with digests.
void assets_stored_vs_sha512(benchmark::State& state) {
    const std::string file = assets().archive(fs::res_method_stored, 1);
    assets_paired(
        state, [&] { res_archive_pass(file); }, sha512_pass);
}

// Against PhysFS reading the corpus from a zip.
void assets_res_archive_vs_physfs_zip(benchmark::State& state, uint32_t method) {
    physfs_init();
    const std::string file = assets().archive(method, 1);
    const std::string zip = assets().zip();
    assets_paired(
        state, [&] { res_archive_pass(file); }, [&] { physfs_pass(zip); });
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
BENCHMARK(assets_physfs_zip)->Unit(benchmark::kMillisecond);
BENCHMARK(assets_dir_archive)->Unit(benchmark::kMillisecond);
BENCHMARK(assets_dir_archive_list)->Unit(benchmark::kMillisecond);
BENCHMARK(assets_plain_read)->Unit(benchmark::kMillisecond);
BENCHMARK(assets_sha512)->Unit(benchmark::kMillisecond);
BENCHMARK(assets_stored_v0_vs_plain_read)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(assets_dir_archive_vs_plain_read)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(assets_dir_archive_reads_vs_plain_read)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(assets_stored_vs_sha512)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK_CAPTURE(assets_res_archive_vs_physfs_zip, zstd, fs::res_method_zstd)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
BENCHMARK_CAPTURE(assets_res_archive_vs_physfs_zip, stored, fs::res_method_stored)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
BENCHMARK_CAPTURE(assets_start_up, zstd, fs::res_method_zstd, 1)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(assets_start_up, stored_v0, fs::res_method_stored, 0)
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
