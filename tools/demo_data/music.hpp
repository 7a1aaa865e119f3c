#pragma once

// The demo data's four music pieces: tracker modules of a few seconds each, made of
// single-cycle waves and a noise burst, that loop when they end. Each has its own key, speed
// and instruments, so that a listener hears which one plays.

#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "tarvine/testing/tracker_module.hpp"

namespace tarvine::corvel::demo_data {

namespace music_detail {

using tarvine::testing::tracker_cell;
using tarvine::testing::tracker_module;
using tarvine::testing::tracker_pattern;
using tarvine::testing::tracker_sample;

// Single cycles are 32 samples; at this rate note C-5 sounds as middle C (261.6 Hz).
constexpr int cycle = 32;
constexpr std::uint32_t cycle_speed = 8372;
constexpr int rest = -1;
constexpr int c5 = 60;

enum class wave { square, saw, triangle, sine };

inline tracker_sample single_cycle(const std::string& name, wave shape, int amplitude) {
    tracker_sample s;
    s.name = name;
    s.c5_speed = cycle_speed;
    for (int i = 0; i < cycle; ++i) {
        const double phase = static_cast<double>(i) / cycle;
        double v = 0;
        switch (shape) {
            case wave::square:
                v = phase < 0.5 ? 1 : -1;
                break;
            case wave::saw:
                v = 2 * phase - 1;
                break;
            case wave::triangle:
                v = phase < 0.5 ? 4 * phase - 1 : 3 - 4 * phase;
                break;
            case wave::sine:
                v = std::sin(2 * std::numbers::pi * phase);
                break;
        }
        s.data.push_back(static_cast<std::int8_t>(std::lround(v * amplitude)));
    }
    return s;
}

// A burst of noise that dies away: drums and raindrops. A fixed generator keeps every build's
// bytes the same.
inline tracker_sample noise_burst(const std::string& name, int length, int amplitude) {
    tracker_sample s;
    s.name = name;
    s.loop = false;
    s.c5_speed = 22050;
    std::uint32_t state = 0x2545f491;
    for (int i = 0; i < length; ++i) {
        state = state * 1664525u + 1013904223u;
        const double fade = 1.0 - static_cast<double>(i) / length;
        const int v = static_cast<int>((state >> 24) & 255) - 128;
        s.data.push_back(static_cast<std::int8_t>(v * amplitude / 128 * fade * fade));
    }
    return s;
}

// A plucked string: a sine that dies away, not looped.
inline tracker_sample pluck(const std::string& name, int cycles) {
    tracker_sample s;
    s.name = name;
    s.loop = false;
    s.c5_speed = cycle_speed;
    const int length = cycles * cycle;
    for (int i = 0; i < length; ++i) {
        const double fade = std::exp(-4.0 * i / length);
        s.data.push_back(static_cast<std::int8_t>(
            std::lround(100 * fade * std::sin(2 * std::numbers::pi * i / cycle))));
    }
    return s;
}

// One line of a pattern: `notes` (semitones above `base`, or rest) put every `step` rows from
// `first` on the channel with the sample.
inline void put_line(tracker_pattern& p, int channel, int base, const std::vector<int>& notes,
                     std::uint8_t sample, int step = 1, int first = 0, int volume = -1) {
    int row = first;
    for (const int n : notes) {
        if (row >= p.rows)
            break;
        if (n != rest)
            p.at(row, channel) = tracker_cell{base + n, sample, volume};
        row += step;
    }
}

inline tracker_pattern pattern(int rows, int channels) {
    tracker_pattern p;
    p.rows = rows;
    p.channels = channels;
    p.cells.resize(static_cast<std::size_t>(rows * channels));
    return p;
}

// A piece's frame: its title, tempo (speed 6, so a row lasts 15 / tempo seconds), channels and
// samples; its patterns play in turn.
inline tracker_module piece(const std::string& title, std::uint8_t tempo, int channels,
                            std::vector<tracker_sample> samples,
                            std::vector<tracker_pattern> patterns) {
    tracker_module m;
    m.title = title;
    m.tempo = tempo;
    m.channels = channels;
    m.samples = std::move(samples);
    m.patterns = std::move(patterns);
    for (std::size_t i = 0; i < m.patterns.size(); ++i)
        m.orders.push_back(static_cast<std::uint8_t>(i));
    return m;
}

}  // namespace music_detail

// The title music: a marching square-wave tune in A minor over a saw bass and drums.
inline tarvine::testing::tracker_module main_theme() {
    using namespace music_detail;
    const int a = c5 - 3;
    tracker_pattern first = pattern(32, 3);
    put_line(first, 0, a, {0, rest, 3, rest, 7, rest, 12, 10, 7, rest, 5, rest, 3, 5, 7, rest}, 1,
             2);
    put_line(first, 1, a - 12, {0, 0, 5, 7, 0, 0, 3, 7}, 2, 4);
    put_line(first, 2, c5, {0, 0, 0, 0, 0, 0, 0, 0}, 3, 4, 0, 48);
    tracker_pattern second = pattern(32, 3);
    put_line(second, 0, a, {12, rest, 10, rest, 7, rest, 8, 7, 5, rest, 3, rest, 2, 3, 0, rest}, 1,
             2);
    put_line(second, 1, a - 12, {5, 5, 3, 3, 7, 7, 0, 0}, 2, 4);
    put_line(second, 2, c5, {0, 0, 0, 0, 0, 0, 0, 0}, 3, 4, 0, 48);
    return piece("Main theme", 140, 3,
                 {single_cycle("lead", wave::square, 50), single_cycle("bass", wave::saw, 70),
                  noise_burst("drum", 3000, 110)},
                 {first, second});
}

// The guild hall: a slow triangle-wave melody in C major over a sine arpeggio.
inline tarvine::testing::tracker_module guild_theme() {
    using namespace music_detail;
    tracker_pattern p = pattern(32, 2);
    put_line(p, 0, c5, {4, rest, 7, rest, 12, rest, 11, 9, 7, rest, rest, rest, 5, 4, 2, rest}, 1,
             2);
    put_line(p, 1, c5 - 12, {0, 4, 7, 12, 0, 4, 7,  12, -3, 0,  4, 9, -5, -1, 2, 7,
                             0, 4, 7, 12, 5, 9, 12, 17, -5, -1, 2, 7, 0,  4,  7, 12},
             2, 1, 0, 40);
    return piece("Guild", 100, 2,
                 {single_cycle("flute", wave::triangle, 90), single_cycle("harp", wave::sine, 60)},
                 {p});
}

// The tunnels: a low saw drone with sparse high plucks, slow and dark in D minor.
inline tarvine::testing::tracker_module tunnels_theme() {
    using namespace music_detail;
    const int d = c5 + 2;
    tracker_pattern p = pattern(32, 2);
    put_line(p, 0, d - 24, {0, 1}, 1, 16, 0, 36);
    put_line(p, 1, d, {12, rest, rest, 15, rest, 10, rest, rest}, 2, 4, 2);
    return piece("Tunnels", 80, 2, {single_cycle("drone", wave::saw, 60), pluck("drip", 120)}, {p});
}

// Rain: soft sine chords in E minor under the patter of noise drops.
inline tarvine::testing::tracker_module rain_theme() {
    using namespace music_detail;
    const int e = c5 + 4;
    tracker_pattern p = pattern(32, 4);
    put_line(p, 0, e - 12, {0, 8, -4, -2}, 1, 8, 0, 32);
    put_line(p, 1, e - 12, {3, 12, 0, 2}, 1, 8, 0, 28);
    put_line(p, 2, e - 12, {7, 15, 3, 5}, 1, 8, 0, 28);
    // Drops at uneven rows, the same in every build.
    put_line(p, 3, c5 + 24,
             {0, rest, 5,    0,    rest, rest, 7, rest, 3,    rest, rest, 0, 5, rest, 2,    rest,
              0, 4,    rest, rest, 7,    rest, 0, rest, rest, 3,    rest, 5, 0, rest, rest, 2},
             2, 1, 0, 30);
    return piece("Rain", 110, 4,
                 {single_cycle("pad", wave::sine, 70), noise_burst("drop", 600, 60)}, {p});
}

}  // namespace tarvine::corvel::demo_data
