#pragma once

// Writes small Impulse Tracker modules from plain records: the tests' fixture modules and the
// music of the demo data are made by code, never kept as binary files. Header-only and free of
// the engine, so that the data tools include it without linking the test support.
//
// The writer covers what such modules need: samples without instruments (8-bit signed, looped
// or not), patterns of notes with sample and volume, and one order list played in turn.
// Integers in the file are little-endian.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace tarvine::testing {

struct tracker_sample {
    std::string name;               // at most 25 bytes are kept
    std::vector<std::int8_t> data;  // signed 8-bit, mono
    bool loop = true;               // the whole sample loops
    std::uint32_t c5_speed = 8363;  // samples per second at note C-5
    std::uint8_t volume = 64;       // 0..64
};

// One cell of a pattern; a note of -1 (with sample 0 and volume -1) leaves the cell empty.
struct tracker_cell {
    int note = -1;            // 0..119, 60 is C-5; 254 cuts the note, 255 lets it go
    std::uint8_t sample = 0;  // from 1; 0 keeps the channel's sample
    int volume = -1;          // 0..64; -1 the sample's own
};

struct tracker_pattern {
    int rows = 64;                    // 1..200
    int channels = 1;                 // 1..64
    std::vector<tracker_cell> cells;  // rows × channels, row by row; may be shorter

    tracker_cell& at(int row, int channel) {
        const std::size_t index = static_cast<std::size_t>(row * channels + channel);
        if (cells.size() <= index)
            cells.resize(static_cast<std::size_t>(rows * channels));
        return cells[index];
    }
};

struct tracker_module {
    std::string title;                 // at most 25 bytes are kept
    std::uint8_t speed = 6;            // ticks per row
    std::uint8_t tempo = 125;          // a tick lasts 2.5 / tempo seconds
    int channels = 1;                  // channels switched on, from the first
    std::vector<std::uint8_t> orders;  // pattern numbers, played in turn and then again
    std::vector<tracker_sample> samples;
    std::vector<tracker_pattern> patterns;
};

namespace detail {

inline void put16(std::string& out, std::size_t at, std::uint32_t value) {
    out[at] = static_cast<char>(value & 0xff);
    out[at + 1] = static_cast<char>((value >> 8) & 0xff);
}

inline void put32(std::string& out, std::size_t at, std::uint32_t value) {
    put16(out, at, value & 0xffff);
    put16(out, at + 2, value >> 16);
}

inline void put_text(std::string& out, std::size_t at, const std::string& text) {
    std::memcpy(out.data() + at, text.data(), std::min<std::size_t>(text.size(), 25));
}

// Every non-empty cell with a full mask, so that no cell depends on the one before it.
inline std::string pack_pattern(const tracker_pattern& pattern) {
    std::string packed;
    for (int row = 0; row < pattern.rows; ++row) {
        for (int channel = 0; channel < pattern.channels; ++channel) {
            const std::size_t index = static_cast<std::size_t>(row * pattern.channels + channel);
            if (index >= pattern.cells.size())
                break;
            const tracker_cell& cell = pattern.cells[index];
            const int mask =
                (cell.note >= 0 ? 1 : 0) | (cell.sample > 0 ? 2 : 0) | (cell.volume >= 0 ? 4 : 0);
            if (mask == 0)
                continue;
            packed += static_cast<char>((channel + 1) | 0x80);
            packed += static_cast<char>(mask);
            if (cell.note >= 0)
                packed += static_cast<char>(cell.note);
            if (cell.sample > 0)
                packed += static_cast<char>(cell.sample);
            if (cell.volume >= 0)
                packed += static_cast<char>(cell.volume);
        }
        packed += '\0';  // end of the row
    }
    return packed;
}

}  // namespace detail

// The module's bytes. Raises std::invalid_argument for counts the format cannot hold.
inline std::string write_tracker_module(const tracker_module& module) {
    using detail::put16;
    using detail::put32;
    if (module.orders.empty() || module.orders.size() > 256 || module.samples.size() > 99 ||
        module.patterns.size() > 200 || module.channels < 1 || module.channels > 64)
        throw std::invalid_argument("tracker module: a count out of range");
    constexpr std::size_t header_size = 192;
    constexpr std::size_t sample_header_size = 80;
    const std::size_t samples = module.samples.size();
    const std::size_t patterns = module.patterns.size();

    std::string out(header_size + module.orders.size() + 4 * (samples + patterns), '\0');
    std::memcpy(out.data(), "IMPM", 4);
    detail::put_text(out, 4, module.title);
    put16(out, 30, 0x1004);  // row highlights
    put16(out, 32, static_cast<std::uint32_t>(module.orders.size()));
    put16(out, 34, 0);  // no instruments: notes play samples
    put16(out, 36, static_cast<std::uint32_t>(samples));
    put16(out, 38, static_cast<std::uint32_t>(patterns));
    put16(out, 40, 0x0214);            // made with
    put16(out, 42, 0x0214);            // compatible with
    put16(out, 44, 0x0009);            // stereo, linear slides
    out[48] = static_cast<char>(128);  // global volume
    out[49] = 48;                      // mixing volume
    out[50] = static_cast<char>(module.speed);
    out[51] = static_cast<char>(module.tempo);
    out[52] = static_cast<char>(128);  // separation
    for (int channel = 0; channel < 64; ++channel) {
        // Alternate sides a little so that pieces of several channels sound wide.
        const int pan = channel % 2 == 0 ? 24 : 40;
        out[64 + channel] = static_cast<char>(channel < module.channels ? pan : 32 + 128);
        out[128 + channel] = 64;
    }
    std::memcpy(out.data() + header_size, module.orders.data(), module.orders.size());
    const std::size_t sample_offsets = header_size + module.orders.size();
    const std::size_t pattern_offsets = sample_offsets + 4 * samples;

    for (std::size_t i = 0; i < samples; ++i) {
        const tracker_sample& sample = module.samples[i];
        const std::size_t at = out.size();
        put32(out, sample_offsets + 4 * i, static_cast<std::uint32_t>(at));
        out.resize(at + sample_header_size);
        std::memcpy(out.data() + at, "IMPS", 4);
        out[at + 17] = 64;                                            // global volume
        out[at + 18] = static_cast<char>(sample.loop ? 0x11 : 0x01);  // has data, loops
        out[at + 19] = static_cast<char>(sample.volume);
        detail::put_text(out, at + 20, sample.name);
        out[at + 46] = 1;  // signed samples
        out[at + 47] = 32;
        const auto length = static_cast<std::uint32_t>(sample.data.size());
        put32(out, at + 48, length);
        put32(out, at + 52, 0);
        put32(out, at + 56, length);
        put32(out, at + 60, sample.c5_speed);
        put32(out, at + 72, static_cast<std::uint32_t>(out.size()));
        out.append(reinterpret_cast<const char*>(sample.data.data()), sample.data.size());
    }
    for (std::size_t i = 0; i < patterns; ++i) {
        const tracker_pattern& pattern = module.patterns[i];
        if (pattern.rows < 1 || pattern.rows > 200 || pattern.channels < 1 || pattern.channels > 64)
            throw std::invalid_argument("tracker module: a pattern's size out of range");
        const std::string packed = detail::pack_pattern(pattern);
        const std::size_t at = out.size();
        put32(out, pattern_offsets + 4 * i, static_cast<std::uint32_t>(at));
        out.resize(at + 8);
        put16(out, at, static_cast<std::uint32_t>(packed.size()));
        put16(out, at + 2, static_cast<std::uint32_t>(pattern.rows));
        out += packed;
    }
    return out;
}

}  // namespace tarvine::testing
