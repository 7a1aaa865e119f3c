#include "tarvine/audio/sdl_device.hpp"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <random>
#include <thread>
#include <vector>

#include "tarvine/audio/device.hpp"
#include "tarvine/audio/sample_clip.hpp"
#include "tarvine/audio/tests/fixtures.hpp"
#include "tarvine/testing/poll.hpp"
#include "tarvine/testing/scoped_environment.hpp"

namespace tarvine::audio {
namespace {

using testing::list_source;

// Counts the samples the mixer reads, on the audio thread.
class counted_source : public list_source {
public:
    counted_source(std::size_t samples, std::atomic<std::uint64_t>* read)
        : list_source(std::vector<std::int16_t>(samples, 300)), read_(read) {}
    std::uint64_t read(std::int16_t* out, std::uint64_t count) override {
        const std::uint64_t n = list_source::read(out, count);
        read_->fetch_add(n);
        return n;
    }

private:
    std::atomic<std::uint64_t>* read_;
};

TEST(SdlDeviceThreads, StreamsChangeWhileTheDriverMixesAndStayFinishedAfterReopening) {
    const tarvine::testing::scoped_environment dummy_audio("SDL_AUDIODRIVER", "dummy");
    std::atomic<std::uint64_t> read{0};
    const clip_ptr short_clip =
        make_sample_clip(std::make_unique<list_source>(std::vector<std::int16_t>(3000, -200)));

    device d;
    d.open();
    ASSERT_TRUE(d.is_open());
    std::vector<stream_ptr> streams;
    for (int i = 0; i < 16; ++i) {
        stream_ptr s = d.play(std::make_unique<counted_source>(5000 + 100 * i, &read));
        s->set_loop(true);
        s->play();
        streams.push_back(s);
    }
    // A stream the changes leave alone counts what the driver mixes: they go on over 0.4 s of
    // sound, many mixing passes, however long the driver takes for them.
    std::atomic<std::uint64_t> mixed{0};
    stream_ptr metronome = d.play(std::make_unique<counted_source>(5000, &mixed));
    metronome->set_loop(true);
    metronome->play();

    std::mt19937 random(26);
    const tarvine::testing::deadline limit;
    while (mixed.load() < 38400) {
        ASSERT_FALSE(limit.passed()) << "the driver mixed only " << mixed.load() << " samples";
        stream_ptr& s = streams[random() % streams.size()];
        switch (random() % 8) {
            case 0:
                s->set_volume(static_cast<std::int32_t>(random() % 512));
                break;
            case 1:
                s->set_volume(static_cast<std::int32_t>(random() % 300), -256);
                break;
            case 2:
                s->pause();
                break;
            case 3:
                s->play();
                break;
            case 4:
                s->set_loop(random() % 4 != 0);
                break;
            case 5:
                s->position();
                s->is_playing();
                break;
            case 6:
                s->set_variables({{"tempo", 3}});
                s->take_events();
                break;
            default: {
                // A sound that the game lets go of at once: the mixer drops the last count.
                stream_ptr sound = d.play_clip_source(short_clip);
                sound->play();
                break;
            }
        }
        // Spreads the changes over each pass; it waits for nothing.
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    EXPECT_GT(read.load(), 0u);

    d.close();
    d.open();
    ASSERT_TRUE(d.is_open());
    for (const stream_ptr& s : streams) {
        EXPECT_TRUE(s->is_finished());
        s->play();
        EXPECT_FALSE(s->is_playing());
    }

    // The new device mixes.
    const std::uint64_t before = read.load();
    stream_ptr fresh = d.play(std::make_unique<counted_source>(100000, &read));
    fresh->play();
    EXPECT_TRUE(tarvine::testing::poll_until([&] { return fresh->position() > 0; }))
        << "the new device never read its stream";
    EXPECT_GT(read.load(), before);
}

}  // namespace
}  // namespace tarvine::audio
