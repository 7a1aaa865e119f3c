#pragma once

// Sound fixtures and stand-ins for the audio tests and benchmarks: Opus files made with sox and
// opusenc, a tiny Impulse Tracker module, sources over sample lists and streams without a
// device.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "tarvine/audio/source.hpp"
#include "tarvine/audio/stream.hpp"
#include "tarvine/testing/temp_dir.hpp"

namespace tarvine::audio::testing {

// An Ogg Opus file of a 48 kHz stereo sound that sox makes from nothing with `effects` (for
// instance "synth 0.5 sine 440"), in pages of 20 ms so that it spans several.
inline std::string make_opus(const std::string& effects) {
    tarvine::testing::temp_dir dir;
    const std::string wav = (dir / "sound.wav").string();
    const std::string opus = (dir / "sound.opus").string();
    const std::string command = "sox -n -r 48000 -c 2 -b 16 '" + wav + "' " + effects +
                                " && opusenc --quiet --max-delay 20 '" + wav + "' '" + opus + "'";
    if (std::system(command.c_str()) != 0)
        throw std::runtime_error("cannot make an Opus fixture: " + command);
    return tarvine::testing::slurp(opus);
}

namespace detail {

inline void put16(std::string& out, std::size_t at, std::uint16_t value) {
    out[at] = static_cast<char>(value & 0xff);
    out[at + 1] = static_cast<char>(value >> 8);
}

inline void put32(std::string& out, std::size_t at, std::uint32_t value) {
    put16(out, at, static_cast<std::uint16_t>(value & 0xffff));
    put16(out, at + 2, static_cast<std::uint16_t>(value >> 16));
}

}  // namespace detail

// The counts an Impulse Tracker header claims; the file holds one of each.
struct it_counts {
    std::uint16_t orders = 1;
    std::uint16_t samples = 1;
    std::uint16_t patterns = 1;
};

// A tiny Impulse Tracker module: one order, one looping square-wave sample, one pattern of 64
// rows that plays it from the first row. With other counts only the header says so.
inline std::string tiny_it_module(it_counts claimed = {}) {
    using detail::put16;
    using detail::put32;
    constexpr std::size_t header_size = 192;
    constexpr std::size_t sample_header = header_size + 1 + 4 + 4;  // order, two offsets
    constexpr std::size_t sample_header_size = 80;
    constexpr std::size_t sample_data = sample_header + sample_header_size;
    constexpr std::size_t sample_length = 64;
    constexpr std::size_t pattern = sample_data + sample_length;
    constexpr std::size_t rows = 64;

    std::string out(pattern + 8, '\0');
    std::memcpy(out.data(), "IMPM", 4);
    std::memcpy(out.data() + 4, "tiny", 4);
    put16(out, 30, 0x1004);
    put16(out, 32, claimed.orders);
    put16(out, 34, 0);  // no instruments: notes play samples
    put16(out, 36, claimed.samples);
    put16(out, 38, claimed.patterns);
    put16(out, 40, 0x0214);
    put16(out, 42, 0x0214);
    put16(out, 44, 0x0009);            // stereo, linear slides
    out[48] = static_cast<char>(128);  // global volume
    out[49] = 48;                      // mixing volume
    out[50] = 6;                       // speed
    out[51] = 125;                     // tempo
    out[52] = static_cast<char>(128);  // separation
    for (std::size_t channel = 0; channel < 64; ++channel) {
        out[64 + channel] = static_cast<char>(channel == 0 ? 32 : 32 + 128);  // others off
        out[128 + channel] = 64;
    }
    out[header_size] = 0;  // the one order plays pattern 0
    put32(out, header_size + 1, sample_header);
    put32(out, header_size + 5, pattern);

    std::memcpy(out.data() + sample_header, "IMPS", 4);
    out[sample_header + 17] = 64;    // global volume
    out[sample_header + 18] = 0x11;  // has data, loops
    out[sample_header + 19] = 64;    // volume
    out[sample_header + 46] = 1;     // signed samples
    out[sample_header + 47] = 32;
    put32(out, sample_header + 48, sample_length);
    put32(out, sample_header + 52, 0);
    put32(out, sample_header + 56, sample_length);
    put32(out, sample_header + 60, 8363);
    put32(out, sample_header + 72, sample_data);
    for (std::size_t i = 0; i < sample_length; ++i)
        out[sample_data + i] = static_cast<char>(i < sample_length / 2 ? 100 : -100);

    // Row 0: channel 1 plays C-5 with sample 1; the other rows are empty.
    const std::string first_row = {static_cast<char>(0x81), 0x03, 60, 1, 0};
    const std::string packed = first_row + std::string(rows - 1, '\0');
    put16(out, pattern, static_cast<std::uint16_t>(packed.size()));
    put16(out, pattern + 2, rows);
    return out + packed;
}

// Samples from a list. Every request is noted in `requests` when given; `fail`, when given,
// runs at every read and may raise.
class list_source : public source {
public:
    explicit list_source(std::vector<std::int16_t> samples,
                         std::vector<std::uint64_t>* requests = nullptr,
                         std::function<void()> fail = {})
        : samples_(std::move(samples)), requests_(requests), fail_(std::move(fail)) {
        length_ = samples_.size();
    }

    std::uint64_t read(std::int16_t* out, std::uint64_t count) override {
        if (requests_)
            requests_->push_back(count);
        if (fail_)
            fail_();
        // The list, not the length, bounds the read: a test may make the source claim more.
        const std::uint64_t size = samples_.size();
        const std::uint64_t n = position_ < size ? std::min(count, size - position_) : 0;
        std::copy_n(samples_.begin() + static_cast<std::ptrdiff_t>(position_), n, out);
        position_ += n;
        return n;
    }

private:
    std::vector<std::int16_t> samples_;
    std::vector<std::uint64_t>* requests_;
    std::function<void()> fail_;
};

// A stream with no device behind it: its lock only counts.
class unlocked_stream : public stream {
public:
    explicit unlocked_stream(std::unique_ptr<audio::source> source) : stream(std::move(source)) {}

    void detach() override { mark_finished(); }
    void lock() override { ++locks; }
    void unlock() override { ++unlocks; }

    int locks = 0;
    int unlocks = 0;
};

// Adds a playing stream over the source to the list, as a device would.
inline boost::intrusive_ptr<unlocked_stream> add_stream(stream_list& streams,
                                                        std::unique_ptr<source> source,
                                                        std::int32_t left = 256,
                                                        std::int32_t right = 256,
                                                        bool loop = false) {
    boost::intrusive_ptr<unlocked_stream> s(new unlocked_stream(std::move(source)));
    s->set_volume(left, right);
    s->set_loop(loop);
    s->play();
    streams.push_back(s);
    return s;
}

}  // namespace tarvine::audio::testing
