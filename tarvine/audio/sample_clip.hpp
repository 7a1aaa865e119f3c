#pragma once

// A whole sound held as samples in memory, so that playing it costs no decoding.

#include <cstdint>
#include <memory>
#include <vector>

#include "tarvine/audio/clip.hpp"
#include "tarvine/audio/source.hpp"

namespace tarvine::audio {

// The longest sound a sample clip takes: 10 minutes.
inline constexpr std::uint64_t max_sample_clip_samples = 10 * 60 * 48000 * 2;

class sample_clip : public clip {
public:
    // Collects every sample the source gives and destroys it. A source that ends early (after a
    // decoding error, say) leaves the samples delivered before. An endless source raises
    // std::length_error; one that gives more than max_sample_clip_samples raises
    // tarvine::data_error "Sound too long.".
    explicit sample_clip(std::unique_ptr<source> source);
    // Collects a new source of the clip.
    explicit sample_clip(const clip_ptr& clip);

    std::unique_ptr<source> make_source() const override;
    const std::vector<std::int16_t>& samples() const { return samples_; }

private:
    std::vector<std::int16_t> samples_;
};

clip_ptr make_sample_clip(std::unique_ptr<source> source);

// Reads a sample clip; its length is the clip's sample count.
class sample_source : public source {
public:
    explicit sample_source(boost::intrusive_ptr<const sample_clip> clip);

    std::uint64_t read(std::int16_t* out, std::uint64_t count) override;
    // Lands on the frame that holds the sample, so that left samples stay on the left.
    void seek(std::uint64_t position) override;

private:
    boost::intrusive_ptr<const sample_clip> clip_;
};

}  // namespace tarvine::audio
