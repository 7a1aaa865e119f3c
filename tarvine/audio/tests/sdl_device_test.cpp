#include "tarvine/audio/sdl_device.hpp"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tarvine/audio/device.hpp"
#include "tarvine/audio/loader.hpp"
#include "tarvine/audio/sample_clip.hpp"
#include "tarvine/audio/tests/fixtures.hpp"
#include "tarvine/testing/log_capture.hpp"
#include "tarvine/testing/poll.hpp"
#include "tarvine/testing/scoped_environment.hpp"
#include "tarvine/testing/temp_dir.hpp"

namespace tarvine::audio {
namespace {

using testing::list_source;

class SdlDevice : public ::testing::Test {
protected:
    void SetUp() override {
        environment_.set("SDL_AUDIODRIVER", "dummy");
        environment_.unset("SDL_DISKAUDIOFILE");
        environment_.unset("SDL_DISKAUDIODELAY");
    }

    tarvine::testing::scoped_environment environment_;
    log_capture capture_;
};

clip_ptr clip_of(std::vector<std::int16_t> samples) {
    return make_sample_clip(std::make_unique<list_source>(std::move(samples)));
}

TEST_F(SdlDevice, OpenLogsTheDriverAndItsDevicesAndCloseSaysSo) {
    device d;
    d.open();
    ASSERT_TRUE(d.is_open());
    d.close();
    EXPECT_FALSE(d.is_open());
    EXPECT_EQ(capture_.lines(),
              (std::vector<log_capture::captured_line>{
                  {2, "(SDL) SDL initialized.", capture_.lines().at(0).line},
                  {2, "SDL Audio driver: 'dummy'", capture_.lines().at(1).line},
                  {2, "   Device 0: 'System audio output device'", capture_.lines().at(2).line},
                  {2, "Closed sdl audio device.", capture_.lines().at(3).line},
              }));
}

TEST_F(SdlDevice, DriverThatCannotStartIsLoggedAndTheGameRunsSilent) {
    environment_.set("SDL_AUDIODRIVER", "no-such-driver");
    device d;
    d.open();
    EXPECT_FALSE(d.is_open());
    EXPECT_EQ(d.play(std::make_unique<list_source>(std::vector<std::int16_t>(4))), nullptr);
    ASSERT_EQ(capture_.lines().size(), 1u);
    EXPECT_EQ(capture_.lines()[0].level, 4);
    EXPECT_NE(capture_.texts()[0].find("Audio target 'no-such-driver' not available"),
              std::string::npos)
        << capture_.texts()[0];
}

// The expected output of the streams, worked out sample by sample: each stream's sample scaled by
// its volume and added with saturation at once, oldest stream first.
struct reference_stream {
    std::vector<std::int16_t> samples;
    std::int32_t left = 256;
    std::int32_t right = 256;
    bool loop = false;
};

std::vector<std::int16_t> reference_mix(const std::vector<reference_stream>& streams,
                                        std::size_t count) {
    std::vector<std::int16_t> out(count);
    for (std::size_t i = 0; i < count; ++i) {
        std::int32_t sum = 0;
        for (const auto& s : streams) {
            if (!s.loop && i >= s.samples.size())
                continue;
            const std::int32_t sample = s.samples[i % s.samples.size()];
            sum += (sample * (i % 2 == 0 ? s.left : s.right)) >> 8;
            sum = std::clamp(sum, -32767, 32767);
        }
        out[i] = static_cast<std::int16_t>(sum);
    }
    return out;
}

std::vector<std::int16_t> wave(std::size_t count, std::int32_t amplitude, std::size_t period) {
    std::vector<std::int16_t> samples(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::int32_t phase = static_cast<std::int32_t>((i / 2 + i % 2 * 7) % period);
        samples[i] = static_cast<std::int16_t>(
            amplitude * phase / static_cast<std::int32_t>(period) - amplitude / 2);
    }
    return samples;
}

std::vector<std::int16_t> square(std::size_t count, std::size_t half_period) {
    std::vector<std::int16_t> samples(count);
    for (std::size_t i = 0; i < count; ++i)
        samples[i] = (i / 2 / half_period) % 2 == 0 ? 32767 : -32767;
    return samples;
}

TEST_F(SdlDevice, DiskDriverWritesTheReferenceMix) {
    constexpr std::size_t compared = 48000;  // 0.5 s
    tarvine::testing::temp_dir dir;
    const auto output = dir / "output.raw";
    environment_.set("SDL_AUDIODRIVER", "disk");
    environment_.set("SDL_DISKAUDIOFILE", output.string());
    environment_.set("SDL_DISKAUDIODELAY", "0");

    const std::string opus = testing::make_opus("synth 0.3 sine 440 vol 0.5");
    std::vector<std::int16_t> decoded(48000);
    decoded.resize(load(opus, "opus")->read(decoded.data(), decoded.size()));
    ASSERT_GT(decoded.size(), 20000u);

    const std::vector<reference_stream> playing = {
        {wave(1500, 9000, 37)},                  // ends in the middle of the second block
        {wave(1400, 16000, 53), 128, 64, true},  // a 700-frame loop
        {decoded, 256, 0},                       // decoded while it plays
        {square(9600, 300)},                     // a full-scale pair
        {square(9600, 300)},
        {wave(4800, 30000, 11), 0, 0},  // silent
    };

    // Everything is made beforehand: while the device is paused the driver writes silence at
    // full speed.
    std::vector<std::unique_ptr<source>> sources;
    for (std::size_t i = 0; i < playing.size(); ++i)
        sources.push_back(i == 2 ? load(opus, "opus") : clip_of(playing[i].samples)->make_source());
    auto paused_source = clip_of(std::vector<std::int16_t>(4800, 1000))->make_source();

    device d;
    d.set_paused(true);
    d.open();
    ASSERT_TRUE(d.is_open());
    std::vector<stream_ptr> streams;
    for (std::size_t i = 0; i < playing.size(); ++i) {
        stream_ptr s = d.play(std::move(sources[i]));
        s->set_volume(playing[i].left, playing[i].right);
        s->set_loop(playing[i].loop);
        s->play();
        streams.push_back(s);
    }
    stream_ptr paused = d.play(std::move(paused_source));
    d.set_paused(false);

    // The mix starts at the first sample that is not 0 (the full-scale pair makes the very
    // first one loud); the file is read as it grows, and the device closed once enough is there.
    std::ifstream in(output, std::ios::binary);
    std::vector<std::int16_t> got;
    std::size_t start = 0;
    // Shorter than usual: the driver writes at full speed, and a failing run fills the disk.
    const tarvine::testing::deadline limit(std::chrono::seconds(20));
    std::vector<std::int16_t> chunk(1 << 16);
    while (got.size() < compared) {
        // Also while silence keeps coming: a mix that never sounds must not read on for ever.
        ASSERT_FALSE(limit.passed())
            << got.size() << " samples of the mix after " << start << " of silence";
        in.read(reinterpret_cast<char*>(chunk.data()),
                static_cast<std::streamsize>(chunk.size() * 2));
        const std::size_t bytes = static_cast<std::size_t>(in.gcount());
        // The driver writes whole buffers, but a read may catch half of one: take it back.
        const std::size_t whole = bytes / 2;
        if (bytes % 2 != 0)
            in.seekg(-1, std::ios::cur);
        in.clear();
        for (std::size_t i = 0; i < whole && got.size() < compared; ++i) {
            if (got.empty() && chunk[i] == 0)
                ++start;
            else
                got.push_back(chunk[i]);
        }
        if (whole == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    for (std::size_t i : {0, 2, 3, 4, 5})
        EXPECT_TRUE(streams[i]->is_finished()) << i;
    EXPECT_FALSE(streams[1]->is_finished());
    EXPECT_FALSE(paused->is_finished());
    EXPECT_EQ(paused->position(), 0u);
    d.close();

    EXPECT_EQ(start % 2, 0u);
    const auto expected = reference_mix(playing, compared);
    std::size_t differing = 0;
    for (std::size_t i = 0; i < compared; ++i)
        if (got[i] != expected[i] && differing++ < 5)
            ADD_FAILURE() << "sample " << i << ": " << got[i] << " instead of " << expected[i];
    EXPECT_EQ(differing, 0u);
    // The loop and the saturation are in the comparison.
    EXPECT_EQ(std::count(expected.begin(), expected.end(), 32767) > 100, true);
    EXPECT_EQ(std::count(expected.begin(), expected.end(), -32767) > 100, true);
}

TEST_F(SdlDevice, HeldStreamsReportFinishedAfterTheDeviceCloses) {
    device d;
    d.open();
    stream_ptr playing = d.play_clip_source(clip_of(std::vector<std::int16_t>(480000, 5)));
    stream_ptr held = d.play_clip_source(clip_of(std::vector<std::int16_t>(480000, 5)));
    playing->set_loop(true);
    playing->play();
    d.close();
    for (const stream_ptr& s : {playing, held}) {
        EXPECT_TRUE(s->is_finished());
        s->play();
        s->set_volume(10, 20);
        EXPECT_FALSE(s->is_playing());
        EXPECT_LT(s->position(), 480000u);
    }
}

// Tells when the mixer has read it dry.
class watched_source : public list_source {
public:
    explicit watched_source(std::atomic<bool>* dry) : list_source({1, 2, 3, 4}), dry_(dry) {}
    std::uint64_t read(std::int16_t* out, std::uint64_t count) override {
        const std::uint64_t n = list_source::read(out, count);
        if (n == 0)
            dry_->store(true);
        return n;
    }

private:
    std::atomic<bool>* dry_;
};

TEST_F(SdlDevice, StreamTheMixerDroppedBeforeTheDeviceClosedIsSafeOnAClosedOrReusedDevice) {
    for (const bool reopen : {false, true}) {
        SCOPED_TRACE(reopen ? "reopened" : "closed");
        device d;
        d.open();
        std::atomic<bool> dry{false};
        stream_ptr ended = d.play(std::make_unique<watched_source>(&dry));
        stream_ptr other = d.play(std::make_unique<list_source>(std::vector<std::int16_t>(4)));
        ended->play();
        ASSERT_TRUE(tarvine::testing::poll_until([&] { return dry.load(); }))
            << "the mixer never read the source dry";
        other->is_paused();  // waits for the pass that dropped `ended` to end
        d.close();
        if (reopen)
            d.open();
        // `ended` still holds the id of the closed device (which a new device may have taken).
        EXPECT_TRUE(ended->is_finished());
        ended->play();
        EXPECT_FALSE(ended->is_playing());
        EXPECT_TRUE(other->is_finished());
    }
}

}  // namespace
}  // namespace tarvine::audio
