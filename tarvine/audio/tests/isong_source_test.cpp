#include "tarvine/audio/isong_source.hpp"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "tarvine/audio/device.hpp"
#include "tarvine/audio/loader.hpp"
#include "tarvine/audio/mixer.hpp"
#include "tarvine/audio/sample_clip.hpp"
#include "tarvine/audio/tests/fixtures.hpp"
#include "tarvine/fs/native_path.hpp"
#include "tarvine/fs/path.hpp"
#include "tarvine/testing/log_capture.hpp"
#include "tarvine/testing/poll.hpp"
#include "tarvine/testing/scoped_environment.hpp"
#include "tarvine/testing/temp_dir.hpp"

namespace tarvine::audio {
namespace {

using tarvine::testing::spill;
using tarvine::testing::temp_dir;
using samples = std::vector<std::int16_t>;

// Clips of 1.5 s, long enough for a whole fade of 65536 samples after a start of 20000.
const std::string& calm_opus() {
    static const std::string bytes = testing::make_opus("synth 1.5 sine 440 vol 0.4");
    return bytes;
}
const std::string& battle_opus() {
    static const std::string bytes = testing::make_opus("synth 1.5 square 300 vol 0.4");
    return bytes;
}
// Loud, yet below full scale: the decoder softens peaks past it differently for every size of
// read, which no reference could follow.
const std::string& loud_opus() {
    static const std::string bytes = testing::make_opus("synth 0.2 sine 200 vol 0.7");
    return bytes;
}

// The clip from sample `from` on; a seek decodes slightly differently from a run through.
samples decoded(const std::string& opus, std::uint64_t from = 0) {
    std::unique_ptr<source> s = load(opus, "opus");
    if (from != 0)
        s->seek(from);
    const clip_ptr clip = make_sample_clip(std::move(s));
    return static_cast<const sample_clip&>(*clip).samples();
}

// Adds the clip from sample `from` on into out from `at` on, along the gain ramp g + j * s of
// the j-th sample (65536 = unity); a fade-out ends where its gain reaches 0.
void add_ramp(samples& out, std::size_t at, const samples& clip, std::size_t from, std::int64_t g,
              std::int64_t s) {
    for (std::size_t j = 0; at + j < out.size() && from + j < clip.size(); ++j) {
        const std::int64_t gain =
            std::min<std::int64_t>(g + static_cast<std::int64_t>(j) * s, 65536);
        if (s < 0 && gain <= 0)
            break;
        const std::int64_t m = clip[from + j];
        const std::int64_t sum = out[at + j] + (gain == 65536 ? m : (m * gain) >> 16);
        out[at + j] = static_cast<std::int16_t>(std::clamp<std::int64_t>(sum, -32767, 32767));
    }
}

// Equal sample lists, or the first place where they differ.
::testing::AssertionResult same_samples(const samples& got, const samples& expected) {
    if (got.size() != expected.size())
        return ::testing::AssertionFailure()
               << got.size() << " samples instead of " << expected.size();
    const auto [g, e] = std::mismatch(got.begin(), got.end(), expected.begin());
    if (g == got.end())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "sample " << (g - got.begin()) << " is " << *g << " instead of " << *e;
}

class IsongSource : public ::testing::Test {
protected:
    IsongSource() {
        spill(dir_ / "drums_calm.opus", calm_opus());
        spill(dir_ / "drums_battle.opus", battle_opus());
        spill(dir_ / "loud.opus", loud_opus());
    }

    std::unique_ptr<source> play(const std::string& text) {
        spill(dir_ / "isong.txt", text);
        song_ = load_isong(fs::from_native(dir_.path()));
        return song_->make_source();
    }
    isong_source& player(const std::unique_ptr<source>& s) {
        return static_cast<isong_source&>(*s);
    }
    // Reads `count` samples in requests of at most `step`, appending them; returns the sum of
    // what the reads returned.
    static std::uint64_t read(source& s, samples& out, std::size_t count, std::size_t step) {
        std::uint64_t got = 0;
        while (count > 0) {
            const std::size_t n = std::min(count, step);
            const std::size_t at = out.size();
            out.resize(at + n, 99);
            got += s.read(out.data() + at, n);
            count -= n;
        }
        return got;
    }
    std::string place() const { return fs::from_native(dir_.path()).to_string(); }

    temp_dir dir_;
    clip_ptr song_;
    log_capture capture_;
};

TEST_F(IsongSource, SongEndsWithItsClipNotWithTheWait) {
    auto s = play("play 'loud'; wait 480000;");
    const samples clip = decoded(loud_opus());
    samples out;
    ASSERT_EQ(clip.size(), 19200u);
    EXPECT_EQ(read(*s, out, 20000, 20000), 20000u);
    // The channel is still there, and finds its clip dry only now.
    EXPECT_EQ(read(*s, out, 1024, 1024), 1024u);
    EXPECT_TRUE(player(s).channels().empty());
    EXPECT_EQ(read(*s, out, 1024, 1024), 0u);
    samples expected(22048, 0);
    add_ramp(expected, 0, clip, 0, 65536, 0);
    EXPECT_TRUE(same_samples(out, expected));
    EXPECT_EQ(s->position(), 21024u);
}

TEST_F(IsongSource, EmptySongAndZeroWaitsEndAtOnce) {
    auto empty = play("");
    samples out;
    EXPECT_EQ(read(*empty, out, 1024, 1024), 0u);
    EXPECT_TRUE(same_samples(out, samples(1024, 0)));

    // A wait of 0 frames does not wait: both clips start together and their sum saturates.
    auto both = play("play 'loud'; wait 0; play 'loud'; jump end; :end:");
    out.clear();
    EXPECT_EQ(read(*both, out, 19200, 4096), 19200u);
    const samples clip = decoded(loud_opus());
    samples expected(19200, 0);
    add_ramp(expected, 0, clip, 0, 65536, 0);
    add_ramp(expected, 0, clip, 0, 65536, 0);
    EXPECT_TRUE(same_samples(out, expected));
    EXPECT_GT(std::count(out.begin(), out.end(), 32767), 100);
}

// The calm/battle cross-fade: the old clip fades out over 65536 samples while the new one fades
// in from the same position, whatever the size of the reads.
TEST_F(IsongSource, ChangedVariantCrossFadesFromTheSamePosition) {
    const samples calm = decoded(calm_opus());
    const samples battle = decoded(battle_opus(), 20000);
    samples expected(120000, 0);
    add_ramp(expected, 0, calm, 0, 65536, 0);
    std::fill(expected.begin() + 20000, expected.end(), 0);
    add_ramp(expected, 20000, calm, 20000, 65536, -1);
    add_ramp(expected, 20000, battle, 0, 0, 1);

    for (const std::size_t step : {std::size_t{100000}, std::size_t{1024}}) {
        SCOPED_TRACE(step);
        auto s = play("play 'drums_%s'; wait 96000;");
        s->set_parameter("variant", "calm");
        samples out;
        read(*s, out, 20000, step);
        s->set_parameter("variant", "battle");
        read(*s, out, 100000, step);
        EXPECT_TRUE(same_samples(out, expected));
        ASSERT_EQ(player(s).channels().size(), 1u);
        EXPECT_EQ(player(s).channels()[0].clip_name, "drums_battle");
    }
}

TEST_F(IsongSource, PendingPlayFadesInSeekedToTheElapsedSamples) {
    const samples calm = decoded(calm_opus(), 10000);
    samples expected(60000, 0);
    add_ramp(expected, 10000, calm, 0, 0, 1);

    auto s = play("play 'drums_calm' if loud; wait 24000; wait 100000;");
    samples out;
    read(*s, out, 10000, 10000);
    s->set_variable("loud", 1);
    read(*s, out, 50000, 50000);
    EXPECT_TRUE(same_samples(out, expected));

    // Once its wait has ended, the play is gone.
    auto late = play("play 'drums_calm' if loud; wait 24000; wait 100000;");
    out.clear();
    read(*late, out, 50000, 50000);
    late->set_variable("loud", 1);
    read(*late, out, 1000, 1000);
    EXPECT_TRUE(same_samples(out, samples(51000, 0)));
    EXPECT_TRUE(player(late).channels().empty());

    // Plays whose conditions still fail stay pending, in order.
    auto two =
        play("play 'drums_calm' if a; play 'drums_battle' if b; play 'loud' if a; wait 24000;");
    out.clear();
    read(*two, out, 1000, 1000);
    const auto names = [&] {
        std::vector<std::string> result;
        for (const auto& c : player(two).channels())
            result.push_back(c.clip_name.str());
        return result;
    };
    two->set_variable("b", 1);
    two->read(nullptr, 0);
    EXPECT_EQ(names(), (std::vector<std::string>{"drums_battle"}));
    two->set_variable("a", 1);
    two->read(nullptr, 0);
    EXPECT_EQ(names(), (std::vector<std::string>{"drums_battle", "drums_calm", "loud"}));
}

TEST_F(IsongSource, ReevaluationOfChannelsWhoseConditionsChange) {
    auto s = play("play 'drums_calm' if on; play 'drums_%s'; wait 96000;");
    s->set_variable("on", 1);
    s->set_parameter("variant", "battle");
    samples out;
    read(*s, out, 1024, 1024);
    const auto steps = [&] {
        std::vector<std::int32_t> result;
        for (const auto& c : player(s).channels())
            result.push_back(c.gain_step);
        return result;
    };
    ASSERT_EQ(steps(), (std::vector<std::int32_t>{0, 0}));

    // The same values again: both channels go on untouched.
    s->set_variable("on", 1);
    s->set_parameter("mood", "storm");
    read(*s, out, 1024, 1024);
    EXPECT_EQ(steps(), (std::vector<std::int32_t>{0, 0}));

    // The condition fails: that channel fades out, and goes on fading once it holds again.
    s->set_variable("on", 0);
    s->read(nullptr, 0);
    EXPECT_EQ(steps(), (std::vector<std::int32_t>{-1, 0}));
    s->set_variable("on", 1);
    s->read(nullptr, 0);
    EXPECT_EQ(steps(), (std::vector<std::int32_t>{-1, 0}));

    // Two variant changes: the second doubles the fading channel's step instead of starting a
    // second cross-fade from it; a clip the song lacks is logged and starts nothing.
    s->set_parameter("variant", "calm");
    s->read(nullptr, 0);
    EXPECT_EQ(steps(), (std::vector<std::int32_t>{-1, -1, 1}));
    capture_.clear();
    s->set_parameter("variant", "storm");
    s->read(nullptr, 0);
    EXPECT_EQ(steps(), (std::vector<std::int32_t>{-1, -2, -1}));
    EXPECT_EQ(capture_.texts(),
              (std::vector<std::string>{"Audio clip not found: " + place() + ":drums_storm"}));

    // Every further change doubles the steps, which stop at -65536 (a fade within one sample)
    // instead of overflowing.
    for (int i = 0; i < 40; ++i) {
        s->set_variable("on", 0);
        s->read(nullptr, 0);
    }
    EXPECT_EQ(steps(), (std::vector<std::int32_t>{-65536, -65536, -65536}));
    read(*s, out, 4, 4);
    EXPECT_TRUE(player(s).channels().empty());
}

TEST_F(IsongSource, EventsMarkersAndJumps) {
    auto s = play(
        "event start; :top: wait 1; event loop if again; jump top if again; event never if no;"
        "jump end; event skipped; :end: event done;");
    samples out;
    s->set_variable("again", 1);
    EXPECT_EQ(read(*s, out, 4, 4), 4u);
    EXPECT_EQ(s->take_events(), (std::vector<qstring>{"start", "loop", "loop"}));
    s->set_variable("again", 0);
    // The program ends within this read; the rest of it is silence, and the next read is dry.
    EXPECT_EQ(read(*s, out, 4, 4), 4u);
    EXPECT_EQ(s->take_events(), (std::vector<qstring>{"done"}));
    EXPECT_EQ(read(*s, out, 4, 4), 0u);
    EXPECT_TRUE(s->take_events().empty());
}

// Guards of the player: a loop that never waits ends the program; at most 64 channels; a
// missing or corrupt clip is logged and the song plays on.
TEST_F(IsongSource, GuardsKeepTheSongPlaying) {
    spill(dir_ / "broken.opus", "OggS but not really an opus file");
    const samples clip = decoded(loud_opus());
    const struct {
        const char* text;
        std::uint64_t first;   // returned by the first read
        std::size_t channels;  // after it
        int copies;            // of the loud clip in the output
        std::vector<std::string> logged;
    } cases[] = {
        {":a: play 'loud'; jump a;", 1024, 1, 1, {"isong program runs without waiting: %s"}},
        {":a: wait 0; jump a;", 1024, 0, 0, {"isong program runs without waiting: %s"}},
        // 102 instructions a frame: more than 16 a sample.
        {":a: repeat 100 { event e; } wait 1; jump a;",
         1024,
         0,
         0,
         {"isong program runs without waiting: %s"}},
        // 14 a frame are still fine.
        {":a: repeat 12 { event e; } wait 1; jump a;", 1024, 0, 0, {}},
        // The log writes the same line a few times.
        {"repeat 70 { play 'nope'; } play 'loud'; wait 10;", 1024, 1, 1,
         std::vector<std::string>(log_repeats_written, "Audio clip not found: %s:nope")},
        {"repeat 70 { play 'loud'; } wait 10;",
         1024,
         64,
         64,
         {"Too many isong channels, play skipped: %s:loud"}},
        {"play 'broken'; play 'loud'; wait 10;", 1024, 1, 1, {"*", "*"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        capture_.clear();
        auto s = play(c.text);
        samples out;
        EXPECT_EQ(read(*s, out, 1024, 1024), c.first);
        EXPECT_EQ(player(s).channels().size(), c.channels);
        read(*s, out, 20000, 1024);
        samples expected(out.size(), 0);
        for (int i = 0; i < c.copies; ++i)
            add_ramp(expected, 0, clip, 0, 65536, 0);
        EXPECT_TRUE(same_samples(out, expected));
        const auto texts = capture_.texts();
        ASSERT_EQ(texts.size(), c.logged.size());
        for (std::size_t i = 0; i < texts.size(); ++i) {
            if (c.logged[i] == "*")
                continue;  // the decoder's messages
            std::string want = c.logged[i];
            want.replace(want.find("%s"), 2, place());
            EXPECT_EQ(texts[i], want);
        }
    }
}

TEST_F(IsongSource, LoopingStreamEndsWithTheSong) {
    stream_list streams;
    auto looping = testing::add_stream(streams, play("play 'loud';"), 256, 256, true);
    std::vector<std::uint8_t> out(4 * 24000);
    mix_pass(streams, out.data(), out.size());
    EXPECT_TRUE(looping->is_finished());
    EXPECT_TRUE(streams.empty());
}

// On the audio thread, through the device: the corrupt clip is logged and the song plays on.
// The song never ends, so that however late the test looks, a finished stream means a failure.
TEST_F(IsongSource, SongWithACorruptClipPlaysOnThroughTheDevice) {
    const tarvine::testing::scoped_environment dummy_audio("SDL_AUDIODRIVER", "dummy");
    spill(dir_ / "broken.opus", "OggS but not really an opus file");
    spill(dir_ / "isong.txt", "play 'broken'; play 'loud'; :on: wait 12000; jump on;");
    device d;
    d.open();
    ASSERT_TRUE(d.is_open());
    const stream_ptr s = d.play_clip_source(load_isong(fs::from_native(dir_.path())));
    s->play();
    const auto past_or_ended = [&] { return s->position() >= 12000 || s->is_finished(); };
    EXPECT_TRUE(tarvine::testing::poll_until(past_or_ended))
        << "the song is stuck at sample " << s->position();
    EXPECT_FALSE(s->is_finished()) << "the song ended at sample " << s->position();
    d.close();
    const std::vector<std::string> texts = capture_.texts();
    EXPECT_NE(std::find(texts.begin(), texts.end(),
                        "OP_ENOTFORMAT: A purported Ogg Opus stream did not begin with an Ogg "
                        "page, a purported header packet did not start with one of the required "
                        "strings, \"OpusHead\" or \"OpusTags\", or a link in a chained file was "
                        "encountered that did not contain any logical Opus streams."),
              texts.end());
}

}  // namespace
}  // namespace tarvine::audio
