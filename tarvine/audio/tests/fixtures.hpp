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
#include "tarvine/testing/tracker_module.hpp"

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

// The counts an Impulse Tracker header claims; the file holds one of each.
struct it_counts {
    std::uint16_t orders = 1;
    std::uint16_t samples = 1;
    std::uint16_t patterns = 1;
};

// A tiny Impulse Tracker module: one order, one looping square-wave sample, one pattern of 64
// rows that plays it from the first row. With other counts only the header says so.
inline std::string tiny_it_module(it_counts claimed = {}) {
    tarvine::testing::tracker_module module;
    module.title = "tiny";
    module.orders = {0};
    tarvine::testing::tracker_sample square;
    for (int i = 0; i < 64; ++i)
        square.data.push_back(static_cast<std::int8_t>(i < 32 ? 100 : -100));
    module.samples = {square};
    tarvine::testing::tracker_pattern pattern;
    pattern.at(0, 0) = {60, 1, -1};  // C-5 with sample 1
    module.patterns = {pattern};
    std::string out = tarvine::testing::write_tracker_module(module);
    tarvine::testing::detail::put16(out, 32, claimed.orders);
    tarvine::testing::detail::put16(out, 36, claimed.samples);
    tarvine::testing::detail::put16(out, 38, claimed.patterns);
    return out;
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
        // Sample by sample: tests read nothing into a null buffer, and GCC, seeing a copy to it
        // where it cannot tell n is 0, warned of a null argument.
        for (std::uint64_t i = 0; i < n; ++i)
            out[i] = samples_[position_ + i];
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
