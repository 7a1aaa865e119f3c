/*
 * Checks how make_sample_clip drains a source into memory and how a source made from the clip
 * reads the samples back. What counts is the samples that arrive, within the length the source
 * claims and up to a fixed maximum. Readers are tested for short reads, the end and seeking, and
 * an empty clip is also run through mix_pass to show that its stream ends there.
 */
#include "tarvine/audio/sample_clip.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "tarvine/audio/loader.hpp"
#include "tarvine/audio/mixer.hpp"
#include "tarvine/audio/tests/fixtures.hpp"
#include "tarvine/core/error.hpp"
#include "tarvine/testing/expect_error.hpp"

namespace tarvine::audio {
namespace {

using testing::list_source;

// Above 32767 the cast wraps, so the sample at index 32767 is -32768. Expected and collected
// values come from this same function, so long clips still compare equal.
std::vector<std::int16_t> counting(std::size_t count) {
    std::vector<std::int16_t> samples(count);
    for (std::size_t i = 0; i < count; ++i)
        samples[i] = static_cast<std::int16_t>(i + 1);
    return samples;
}

// The cast gives access to samples(). It is unchecked, so it holds only while make_sample_clip
// returns a sample_clip.
boost::intrusive_ptr<const sample_clip> collected(std::unique_ptr<source> source) {
    return boost::static_pointer_cast<const sample_clip>(make_sample_clip(std::move(source)));
}

TEST(SampleClip, CollectsEverySampleOfTheSource) {
    for (const std::size_t count : {0, 2, 1000, 96000, 96002, 250000}) {
        SCOPED_TRACE(count);
        const auto clip = collected(std::make_unique<list_source>(counting(count)));
        EXPECT_EQ(clip->samples(), counting(count));
    }
}

// Gives samples without end although it claims a length.
class unending_source : public source {
public:
    explicit unending_source(std::uint64_t claimed) { length_ = claimed; }
    // Always fills the whole request and never reports an end, so the caller has to stop by
    // itself.
    std::uint64_t read(std::int16_t* out, std::uint64_t count) override {
        std::memset(out, 0, count * sizeof(std::int16_t));
        return count;
    }
};

TEST(SampleClip, KeepsWhatASourceThatEndsEarlyDelivered) {
    const auto clip = collected(std::make_unique<list_source>(counting(500)));
    EXPECT_EQ(clip->samples().size(), 500u);

    // A file may claim any length: only what arrives is kept.
    class claims_much : public list_source {
    public:
        // 2^41 samples would take 4 TiB, so memory cannot be set aside by the claimed length.
        claims_much() : list_source(counting(700)) { length_ = 1ull << 41; }
    };
    EXPECT_EQ(collected(std::make_unique<claims_much>())->samples(), counting(700));
}

// The source never ends, so only its claim differs: a claim equal to the limit is filled and read
// no further, two samples more are a data_error, and an endless source is refused with
// std::length_error.
TEST(SampleClip, AtMostTenMinutes) {
    EXPECT_EQ(
        collected(std::make_unique<unending_source>(max_sample_clip_samples))->samples().size(),
        max_sample_clip_samples);
    tarvine::testing::expect_error<data_error>(
        [] { make_sample_clip(std::make_unique<unending_source>(max_sample_clip_samples + 2)); },
        "Sound too long.");
    EXPECT_THROW(make_sample_clip(std::make_unique<unending_source>(source::endless)),
                 std::length_error);
}

TEST(SampleClip, MadeFromAClipDecodesItWhole) {
    const std::string opus = testing::make_opus("synth 0.5 sine 440 vol 0.5");
    const sample_clip clip(load_clip(opus, "opus"));
    // Half a second at 48000 frames a second, two samples each, is 48000 samples.
    std::vector<std::int16_t> direct(48000);
    direct.resize(load(opus, "opus")->read(direct.data(), direct.size()));
    EXPECT_EQ(clip.samples(), direct);
    EXPECT_EQ(clip.samples().size(), 48000u);
}

TEST(SampleSource, ReadsTheRemainderThenNothingUntilSoughtBack) {
    const auto clip = collected(std::make_unique<list_source>(counting(10)));
    auto source = clip->make_source();
    EXPECT_EQ(source->length(), 10u);
    std::int16_t out[16] = {};
    EXPECT_EQ(source->read(out, 6), 6u);
    EXPECT_FALSE(source->at_end());
    EXPECT_EQ(source->read(out, 6), 4u);
    // Compares only the 4 samples this read returned, although 6 were asked for.
    EXPECT_EQ(std::vector<std::int16_t>(out, out + 4), (std::vector<std::int16_t>{7, 8, 9, 10}));
    EXPECT_TRUE(source->at_end());
    EXPECT_EQ(source->read(out, 6), 0u);
    // Index 4 holds the value 5, as counting() starts at 1.
    source->seek(4);
    EXPECT_EQ(source->read(out, 2), 2u);
    EXPECT_EQ(std::vector<std::int16_t>(out, out + 2), (std::vector<std::int16_t>{5, 6}));
    EXPECT_EQ(source->position(), 6u);
}

// An odd position is rounded down to the left sample of its frame: 5 becomes 4. Starting at index
// 5 would give the right sample 6 first and swap the sides from there on.
TEST(SampleSource, OddSeekLandsOnItsFrame) {
    const auto clip = collected(std::make_unique<list_source>(counting(10)));
    auto source = clip->make_source();
    source->seek(5);
    EXPECT_EQ(source->position(), 4u);
    std::int16_t out[2] = {};
    EXPECT_EQ(source->read(out, 2), 2u);
    EXPECT_EQ(out[0], 5);  // a left sample stays on the left
}

TEST(SampleSource, EmptyClipFinishesItsStreamInTheFirstPass) {
    const auto clip = collected(std::make_unique<list_source>(std::vector<std::int16_t>{}));
    EXPECT_TRUE(clip->samples().empty());
    auto source = clip->make_source();
    std::int16_t out[4];
    EXPECT_EQ(source->read(out, 4), 0u);

    stream_list streams;
    auto s = testing::add_stream(streams, clip->make_source());
    // Needs no initial value: the pass writes it, and only the state of the stream is checked.
    std::uint8_t buffer[64];
    mix_pass(streams, buffer, sizeof buffer);
    EXPECT_TRUE(s->is_finished());
    EXPECT_TRUE(streams.empty());
}

}  // namespace
}  // namespace tarvine::audio
