/*
 * Drives mix_pass directly, without an audio device, over hand-built stream lists and compares the
 * 16-bit samples it writes with values worked out by hand. A test adds sources through add_stream,
 * runs passes through mix(), then looks at the output, at the streams left in the list and at the
 * handles it kept. A pass changes the list and the streams' positions, so a second mix() on the
 * same list goes on where the first stopped. Sources given a request list also show how much was
 * asked of them, which the output alone cannot tell.
 */
#include "tarvine/audio/mixer.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "tarvine/audio/tests/fixtures.hpp"
#include "tarvine/audio/tests/hostile.hpp"
#include "tarvine/core/error.hpp"
#include "tarvine/testing/log_capture.hpp"

namespace tarvine::audio {
namespace {

using testing::add_stream;
using testing::list_source;

// Runs one pass over a buffer of `bytes` bytes, first filled with garbage, and returns its
// samples (a trailing odd byte is returned as the low byte of a last sample).
std::vector<std::int16_t> mix(stream_list& streams, std::size_t bytes) {
    // Bytes that the pass fails to write stay 0xab, so a test that expects silence notices them,
    // which a zeroed buffer would hide.
    std::vector<std::uint8_t> out(bytes, 0xab);
    mix_pass(streams, out.data(), out.size());
    // Rounds up to make room for an odd byte: 5001 bytes give 2501 samples, and the unused half of
    // the last one stays 0.
    std::vector<std::int16_t> samples((bytes + 1) / 2);
    // An empty vector may return a null data(), which memcpy must not be given even for a length
    // of 0.
    if (bytes > 0)
        std::memcpy(samples.data(), out.data(), bytes);
    return samples;
}

// The count is in samples, not frames: 64 of them last for 32 frames of left and right.
std::unique_ptr<source> constant(std::int16_t value, std::size_t count) {
    return std::make_unique<list_source>(std::vector<std::int16_t>(count, value));
}

// Starts at 1, so that the first sample differs from silence and a value tells its own index.
std::unique_ptr<source> ramp(std::size_t count) {
    std::vector<std::int16_t> samples(count);
    for (std::size_t i = 0; i < count; ++i)
        samples[i] = static_cast<std::int16_t>(i + 1);
    return std::make_unique<list_source>(std::move(samples));
}

TEST(Mixer, WithoutStreamsEveryByteIsSilence) {
    stream_list streams;
    EXPECT_EQ(mix(streams, 5000), std::vector<std::int16_t>(2500, 0));
}

// A frame is 4 bytes, a 16-bit sample for each side, and one read asks for at most 1024 samples,
// or 2048 bytes. 5000 bytes are therefore 2048 + 2048 + 904, and the last 904 bytes are a request
// for 452 samples.
TEST(Mixer, ReadsInBlocksOfWholeFramesAndSilencesAPartialFrame) {
    struct case_t {
        std::size_t bytes;
        std::vector<std::uint64_t> requests;
    };
    const case_t cases[] = {
        {5000, {1024, 1024, 452}},
        {5002, {1024, 1024, 452}},  // two bytes left over: silence, not a 0-sample read
        {5001, {1024, 1024, 452}},
        {2051, {1024}},
        {2048, {1024}},
        {4, {2}},
        {3, {}},
        {1, {}},
        {0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        std::vector<std::uint64_t> requests;
        stream_list streams;
        // 10000 samples outlast the largest case, so the source never runs dry and adds no further
        // requests.
        add_stream(streams,
                   std::make_unique<list_source>(std::vector<std::int16_t>(10000, 7), &requests));
        const auto out = mix(streams, c.bytes);
        EXPECT_EQ(requests, c.requests);
        // The division drops a partial frame: 5002 / 4 is 1250 frames, so samples 0 to 2499 are 7
        // and the one after them is 0.
        const std::size_t whole = c.bytes / 4 * 2;
        for (std::size_t i = 0; i < out.size(); ++i)
            ASSERT_EQ(out[i], i < whole ? 7 : 0) << i;
    }
}

// The sum is clamped to -32767..32767 after each stream, not once at the end, so the order of the
// streams matters. 20000 + 20000 is cut to 32767 and then falls to 12767, while -20000 + 20000 +
// 20000 never leaves the range and gives 20000. The lower limit is -32767 even for a single stream
// that holds -32768.
TEST(Mixer, SumsSaturateAtOnceOldestStreamFirst) {
    struct case_t {
        std::vector<std::int16_t> streams;
        std::int16_t expected;
    };
    const case_t cases[] = {
        {{32767, 32767}, 32767},
        {{-32768, -32768}, -32767},
        {{-32768}, -32767},
        {{20000, 20000, -20000}, 12767},
        {{-20000, 20000, 20000}, 20000},
        {{32767, 32767, -32767}, 0},
        {{-32767, 32767, 32767}, 32767},
    };
    for (const auto& c : cases) {
        stream_list streams;
        // The order of adding is the order of summing, so the table lists the oldest stream first.
        for (std::int16_t value : c.streams)
            add_stream(streams, constant(value, 64));
        EXPECT_EQ(mix(streams, 64), std::vector<std::int16_t>(32, c.expected));
    }
}

// A volume counts in 256ths: 256 leaves a sample as it is, 128 halves it, and a negative one
// inverts it. The product is shifted right by 8 and then clamped, so 65535 * 1 gives 255 and
// -65535 * 1 gives -256. The product needs more than 32 bits: 70000 * -32768 is -2293760000, which
// would wrap to a positive number and end up at 32767 in place of -32767.
TEST(Mixer, ScalesLeftAndRightSamplesByTheirOwnVolume) {
    struct case_t {
        std::int32_t left, right;
        std::int16_t sample;
        std::int16_t expected_left, expected_right;
    };
    constexpr auto max = std::numeric_limits<std::int32_t>::max();
    constexpr auto min = std::numeric_limits<std::int32_t>::min();
    const case_t cases[] = {
        {256, 0, 1000, 1000, 0},
        {0, 256, 1000, 0, 1000},
        {128, 64, 1000, 500, 250},
        {128, 64, -1001, -501, -251},  // an arithmetic shift rounds down
        {512, 256, 20000, 32767, 20000},
        {-256, 256, -32768, 32767, -32767},
        {65535, -65535, 1, 255, -256},
        // Beyond 32 bits of sample times volume.
        {65536, 70000, 1, 256, 273},
        {65536, 70000, -32768, -32767, -32767},
        {max, min, 1, 32767, -32767},
        {min, max, -32768, 32767, -32767},
        {16777216, -16777216, -1, -32767, 32767},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.left) + "/" + std::to_string(c.right));
        stream_list streams;
        add_stream(streams, constant(c.sample, 8), c.left, c.right);
        EXPECT_EQ(mix(streams, 16),
                  (std::vector<std::int16_t>{c.expected_left, c.expected_right, c.expected_left,
                                             c.expected_right, c.expected_left, c.expected_right,
                                             c.expected_left, c.expected_right}));
    }
}

// Volume 0 mutes a stream but does not hold it: 4096 bytes take 2048 samples from the source, so a
// stream turned up later is heard at the place it would have reached anyway.
TEST(Mixer, SilentStreamStillAdvances) {
    stream_list streams;
    auto s = add_stream(streams, ramp(4096), 0, 0);
    EXPECT_EQ(mix(streams, 4096), std::vector<std::int16_t>(2048, 0));
    EXPECT_EQ(s->position(), 2048u);
}

// 1024 bytes are 512 samples, a single block. The first 100 are 1000 + 10, and from there on only
// the lasting stream is heard. The ending stream leaves the list in this same pass, not in the
// next one.
TEST(Mixer, SoundEndingMidBlockLeavesTheRestToOthersAndIsDroppedInThatPass) {
    stream_list streams;
    auto ending = add_stream(streams, constant(1000, 100));
    auto lasting = add_stream(streams, constant(10, 10000));
    const auto out = mix(streams, 1024);
    for (std::size_t i = 0; i < out.size(); ++i)
        ASSERT_EQ(out[i], i < 100 ? 1010 : 10) << i;
    EXPECT_TRUE(ending->is_finished());
    EXPECT_FALSE(lasting->is_finished());
    EXPECT_EQ(streams, stream_list{lasting});
}

// The 512 samples hold five whole runs of the 100-sample sound and 12 samples of a sixth. The
// block must be filled on after each rewind, or a gap would be heard at every turn. The position
// counts within the sound, so it ends at 12, not at 512.
TEST(Mixer, LoopingSoundGoesOnFromItsStartInTheSameBlock) {
    stream_list streams;
    auto s = add_stream(streams, ramp(100), 256, 256, true);
    const auto out = mix(streams, 1024);
    for (std::size_t i = 0; i < out.size(); ++i)
        ASSERT_EQ(out[i], static_cast<std::int16_t>(i % 100 + 1)) << i;
    EXPECT_FALSE(s->is_finished());
    EXPECT_EQ(s->position(), 512u % 100);
}

TEST(Mixer, PausedStreamIsNotReadAndResumesWhereItStopped) {
    std::vector<std::uint64_t> requests;
    stream_list streams;
    std::vector<std::int16_t> samples(64);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<std::int16_t>(i + 1);
    auto s = add_stream(streams, std::make_unique<list_source>(samples, &requests));

    EXPECT_EQ(mix(streams, 16), (std::vector<std::int16_t>{1, 2, 3, 4, 5, 6, 7, 8}));
    s->pause();
    EXPECT_EQ(mix(streams, 16), std::vector<std::int16_t>(8, 0));
    // Still the one request of the first pass: a paused stream stays in the list, but its source
    // is not asked for anything.
    EXPECT_EQ(requests.size(), 1u);
    EXPECT_EQ(s->position(), 8u);
    s->play();
    EXPECT_EQ(mix(streams, 8), (std::vector<std::int16_t>{9, 10, 11, 12}));
}

// Only first and last sound, 1 + 4 = 5. The paused stream is silent but keeps its place in the
// list, while the stopped and the detached one leave it.
TEST(Mixer, FinishedStreamsAreDroppedUnreadAndTheOthersKeepTheirOrder) {
    std::vector<std::uint64_t> requests;
    stream_list streams;
    auto first = add_stream(streams, constant(1, 100));
    auto stopped = add_stream(
        streams, std::make_unique<list_source>(std::vector<std::int16_t>(100, 5), &requests));
    auto held = add_stream(streams, constant(2, 100));
    auto detached = add_stream(streams, constant(3, 100));
    auto last = add_stream(streams, constant(4, 100));
    stopped->stop();
    held->pause();
    detached->detach();
    detached->play();  // clears the pause, but a finished stream never sounds again

    EXPECT_EQ(mix(streams, 8), std::vector<std::int16_t>(4, 5));
    // The stream was stopped before its first pass, so its source must never have been read.
    EXPECT_TRUE(requests.empty());
    EXPECT_EQ(streams, (stream_list{first, held, last}));
    EXPECT_TRUE(detached->is_finished());
    EXPECT_FALSE(detached->is_paused());
}

// Gives `size` samples per read (counting on from 1), whatever it is asked for, up to `total`.
class fixed_reads : public source {
public:
    fixed_reads(std::uint64_t size, std::uint64_t total) : size_(size) { length_ = total; }
    // A read shorter than the request does not mean the end here; only a return of 0 does.
    std::uint64_t read(std::int16_t* out, std::uint64_t count) override {
        const std::uint64_t n = std::min({size_, count, length_ - position_});
        // position_ serves as both counter and sample value, so the numbering runs on across
        // reads.
        for (std::uint64_t i = 0; i < n; ++i)
            out[i] = static_cast<std::int16_t>(++position_);
        return n;
    }

private:
    std::uint64_t size_;
};

// Each read of 3 fills a frame and a half, and the next one must start on a new frame: 1 2 3 _ 4 5
// 6 _ 7 8 9 _. With the right side at volume 0, only the left samples 1, 3, 4, 6, 7 and 9 remain.
// Reads joined without the gap would put 4 on the right and 5 on the left.
TEST(Mixer, SourceGivingOddCountsNeverPutsALeftSampleOnTheRight) {
    stream_list streams;
    add_stream(streams, std::make_unique<fixed_reads>(3, 9), 256, 0);
    EXPECT_EQ(mix(streams, 32),
              (std::vector<std::int16_t>{1, 0, 3, 0, 4, 0, 6, 0, 7, 0, 9, 0, 0, 0, 0, 0}));
}

// A looping stream whose source yields nothing even right after a rewind.
class never_rewinds : public list_source {
public:
    using list_source::list_source;
    // Ignoring the seek leaves the source at its end, so the read after a rewind gives nothing
    // again.
    void seek(std::uint64_t) override {}
};

// A rewind is worth repeating only if samples follow it. A looping stream that gives none right
// after its rewind counts as finished, whether it was empty from the start or ran dry later.
TEST(Mixer, LoopingStreamThatStaysDryAfterItsRewindFinishes) {
    // A mixer that rewinds such a stream for ever never returns, and meanwhile the list of
    // requests grows by some hundred megabytes a second: the limit is short.
    testing::watchdog guard(std::chrono::seconds(5), "mixing looping streams that stay dry");
    std::vector<std::uint64_t> requests;
    stream_list streams;
    auto empty =
        add_stream(streams, std::make_unique<list_source>(std::vector<std::int16_t>{}, &requests),
                   256, 256, true);
    auto ended = add_stream(
        streams, std::make_unique<never_rewinds>(std::vector<std::int16_t>(6, 9)), 256, 256, true);
    auto other = add_stream(streams, constant(1, 100));

    // Six samples of 9 + 1, then the other stream alone: the samples read before the source went
    // dry are still heard.
    EXPECT_EQ(mix(streams, 16), (std::vector<std::int16_t>{10, 10, 10, 10, 10, 10, 1, 1}));
    EXPECT_EQ(requests.size(), 2u);  // the first read and the one after the rewind
    EXPECT_TRUE(empty->is_finished());
    EXPECT_TRUE(ended->is_finished());
    EXPECT_EQ(streams, stream_list{other});
}

// Whatever type a source throws, the exception must not leave mix_pass, and the streams before and
// after it in the list must sound as if it were not there.
TEST(Mixer, SourceThatRaisesFinishesOnlyItsOwnStream) {
    struct case_t {
        const char* name;
        std::function<void()> fail;
        std::string logged;
    };
    const case_t cases[] = {
        {"standard", [] { throw std::runtime_error("decoder broke"); }, "decoder broke"},
        {"int", [] { throw 42; }, "<unknown exception>"},
        {"engine", [] { BOOST_THROW_EXCEPTION(data_error("bad data")); }, "bad data"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Made anew for each case, so that the count of lines below covers this case alone.
        log_capture capture;
        stream_list streams;
        auto before = add_stream(streams, constant(1, 100));
        auto failing = add_stream(
            streams,
            std::make_unique<list_source>(std::vector<std::int16_t>(100, 50), nullptr, c.fail));
        auto after = add_stream(streams, constant(2, 100));

        EXPECT_EQ(mix(streams, 8), std::vector<std::int16_t>(4, 3));
        // The second pass shows that the failed source is not tried again; otherwise more than two
        // lines would be logged.
        EXPECT_EQ(mix(streams, 8), std::vector<std::int16_t>(4, 3));
        EXPECT_TRUE(failing->is_finished());
        EXPECT_EQ(streams, (stream_list{before, after}));

        const auto lines = capture.lines();
        // Stops the test here if lines are missing, because the checks below index into them.
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[0].level, 4);
        EXPECT_EQ(lines[0].text, "An audio source failed; its stream stops.");
        EXPECT_EQ(lines[1].level, 4);
        EXPECT_NE(lines[1].text.find(c.logged), std::string::npos) << lines[1].text;
    }
}

}  // namespace
}  // namespace tarvine::audio
