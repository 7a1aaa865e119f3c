#include "tarvine/audio/sample_clip.hpp"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <utility>

#include "tarvine/core/error.hpp"

namespace tarvine::audio {

namespace {

// Collection grows the list by at most this much per read (one second), so that no claimed
// length, which for a file is outside input, decides an allocation.
constexpr std::uint64_t collect_chunk = 48000 * 2;

std::vector<std::int16_t> collect(source& src) {
    std::vector<std::int16_t> samples;
    const std::uint64_t length = src.length();
    if (length > samples.max_size())
        throw std::length_error("sample_clip: the source is endless");
    // One frame past the limit tells a sound of exactly the limit from a longer one.
    const std::uint64_t wanted = std::min(length, max_sample_clip_samples + 2);
    while (samples.size() < wanted) {
        const std::uint64_t ask = std::min(collect_chunk, wanted - samples.size());
        const std::size_t start = samples.size();
        samples.resize(start + ask);
        const std::uint64_t got = std::min(src.read(samples.data() + start, ask), ask);
        samples.resize(start + got);
        if (got < ask)
            break;
    }
    if (samples.size() > max_sample_clip_samples)
        BOOST_THROW_EXCEPTION(data_error("Sound too long."));
    samples.shrink_to_fit();
    return samples;
}

}  // namespace

sample_clip::sample_clip(std::unique_ptr<source> source) : samples_(collect(*source)) {}

sample_clip::sample_clip(const clip_ptr& clip) : sample_clip(clip->make_source()) {}

std::unique_ptr<source> sample_clip::make_source() const {
    return std::make_unique<sample_source>(boost::intrusive_ptr<const sample_clip>(this));
}

clip_ptr make_sample_clip(std::unique_ptr<source> source) {
    return clip_ptr(new sample_clip(std::move(source)));
}

sample_source::sample_source(boost::intrusive_ptr<const sample_clip> clip)
    : clip_(std::move(clip)) {
    length_ = clip_->samples().size();
}

std::uint64_t sample_source::read(std::int16_t* out, std::uint64_t count) {
    if (position_ >= length_)
        return 0;
    const std::uint64_t n = std::min(count, length_ - position_);
    std::memcpy(out, clip_->samples().data() + position_, n * sizeof(std::int16_t));
    position_ += n;
    if (position_ >= length_)
        at_end_ = true;
    return n;
}

void sample_source::seek(std::uint64_t position) {
    position_ = position & ~std::uint64_t{1};
}

}  // namespace tarvine::audio
