#pragma once

// A deterministic corpus shaped like a game's data files, shared by the file-system benchmarks:
// 2,000 files, 64 MiB in all, sizes log-uniform from 1 KB to 184 KB, 60% text (scripts, tables)
// and 40% binary (half already-compressed media, half raw pixel rows).

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <future>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace tarvine::bench {

inline constexpr int asset_count = 2000;
inline constexpr std::size_t asset_total_size = std::size_t(64) << 20;

inline std::string asset_text(std::mt19937& random, std::size_t size) {
    static const char* const words[] = {"monster", "door", "tile", "x=",      "y=",     "health",
                                        "{",       "}",    "name", "\"key\"", "sprite", "layer",
                                        "trigger", "then", "end",  "width",   "-3.25",  "lantern"};
    std::string data;
    data.reserve(size + 16);
    while (data.size() < size) {
        const int line = 3 + static_cast<int>(random() % 9);
        for (int i = 0; i < line; ++i) {
            data += words[random() % std::size(words)];
            data += ' ';
        }
        data += std::to_string(random() % 100000);
        data += '\n';
    }
    data.resize(size);
    return data;
}

inline std::string asset_noise(std::mt19937& random, std::size_t size) {
    std::string data(size, '\0');
    for (char& c : data)
        c = static_cast<char>(random());
    return data;
}

// RGBA rows of a smooth picture with a little noise: compresses about two to one.
inline std::string asset_pixels(std::mt19937& random, std::size_t size) {
    std::string data(size, '\0');
    const unsigned shade = random() % 256;
    for (std::size_t i = 0; i < size; ++i) {
        const std::size_t pixel = i / 4;
        const unsigned base = (i % 4 == 3) ? 255u : shade + unsigned(pixel % 256) * (i % 4 + 1);
        data[i] = static_cast<char>(base + (random() & 3));
    }
    return data;
}

// The files by name; the same bytes on every run.
inline const std::map<std::string, std::string>& asset_files() {
    static const std::map<std::string, std::string> files = [] {
        std::mt19937 random(16);
        std::uniform_real_distribution<double> log_size(std::log(1000.0), std::log(184000.0));
        std::vector<double> sizes(asset_count);
        double sum = 0;
        for (double& s : sizes)
            sum += (s = std::exp(log_size(random)));
        std::map<std::string, std::string> out;
        std::size_t left = asset_total_size;
        for (int i = 0; i < asset_count; ++i) {
            std::size_t size = static_cast<std::size_t>(sizes[i] * asset_total_size / sum);
            if (i == asset_count - 1)
                size = left;
            size = std::min(size, left);
            left -= size;
            std::mt19937 contents(static_cast<unsigned>(i));
            char name[48];
            const int kind = i % 10;  // 0-5 text, 6-7 media, 8-9 pixels
            if (kind < 6) {
                std::snprintf(name, sizeof name, "data/set%02d/table%04d.txt", i % 16, i);
                out[name] = asset_text(contents, size);
            } else if (kind < 8) {
                std::snprintf(name, sizeof name, "sound/bank%02d/clip%04d.ogg", i % 8, i);
                out[name] = asset_noise(contents, size);
            } else {
                std::snprintf(name, sizeof name, "gfx/sheet%02d/tiles%04d.raw", i % 12, i);
                out[name] = asset_pixels(contents, size);
            }
        }
        return out;
    }();
    return files;
}

// Runs f(i) for i in [0, n) on a few threads; compression at level 22 is slow.
template <typename F>
void for_each_parallel(std::size_t n, F f, unsigned threads = 4) {
    std::vector<std::future<void>> jobs;
    for (unsigned t = 0; t < threads; ++t)
        jobs.push_back(std::async(std::launch::async, [=, &f] {
            for (std::size_t i = t; i < n; i += threads)
                f(i);
        }));
    for (auto& job : jobs)
        job.get();
}

}  // namespace tarvine::bench
