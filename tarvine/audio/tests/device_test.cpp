/*
 * Tests a stream's locked operations, a device that opens a backend and plays sources on it, and
 * the registry where backends are found. The stream tests use a stream whose lock only counts.
 * Most device tests register fake_backend, which notes opening, pausing and closing in a list and
 * gives out sound only when the test calls mix_pass. Tests that alter the registry do so in a
 * child process, so the others still find the real backend alone.
 */
#include "tarvine/audio/device.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "tarvine/audio/backend_registry.hpp"
#include "tarvine/audio/mixer.hpp"
#include "tarvine/audio/tests/fixtures.hpp"
#include "tarvine/core/error.hpp"
#include "tarvine/testing/log_capture.hpp"
#include "tarvine/testing/test_support.hpp"

namespace tarvine::audio {
namespace {

using testing::list_source;
using testing::unlocked_stream;

// A source that notes what is passed to it, can hold events, and tells when it is destroyed.
class recording_source : public list_source {
public:
    // Both pointers are borrowed and must outlive the source; `destroyed` may be null when a test
    // does not care about the source's end.
    explicit recording_source(std::vector<std::string>* calls, bool* destroyed = nullptr)
        : list_source(std::vector<std::int16_t>(64, 100)), calls_(calls), destroyed_(destroyed) {}
    ~recording_source() override {
        if (destroyed_)
            *destroyed_ = true;
    }

    void set_variable(const qstring& name, std::int32_t value) override {
        // Raises before anything is noted, which lets a test send an exception out of a stream
        // operation while the lock is held.
        if (name.str() == "raise")
            throw std::runtime_error("variable refused");
        calls_->push_back(name.str() + "=" + std::to_string(value));
    }
    void set_parameter(const qstring& name, const qstring& value) override {
        calls_->push_back(name.str() + ":" + value.str());
    }
    void raise_event(const char* name) { events_.emplace_back(name); }

private:
    std::vector<std::string>* calls_;
    bool* destroyed_;
};

// An unordered map has no fixed order, so the calls made by set_variables can only be compared
// once sorted.
std::vector<std::string> sorted(std::vector<std::string> texts) {
    std::sort(texts.begin(), texts.end());
    return texts;
}

TEST(AudioStream, EveryOperationHoldsTheLockOnce) {
    std::vector<std::string> calls;
    boost::intrusive_ptr<unlocked_stream> s(
        new unlocked_stream(std::make_unique<recording_source>(&calls)));
    const std::vector<std::pair<const char*, std::function<void()>>> operations = {
        {"is_paused", [&] { s->is_paused(); }},
        {"is_finished", [&] { s->is_finished(); }},
        {"is_playing", [&] { s->is_playing(); }},
        {"play", [&] { s->play(); }},
        {"pause", [&] { s->pause(); }},
        {"set_volume", [&] { s->set_volume(100); }},
        {"set_volume(l, r)", [&] { s->set_volume(100, 50); }},
        {"set_loop", [&] { s->set_loop(true); }},
        {"position", [&] { s->position(); }},
        {"take_events", [&] { s->take_events(); }},
        {"set_variable", [&] { s->set_variable("a", 1); }},
        {"set_parameter", [&] { s->set_parameter("a", "b"); }},
        {"set_variables",
         [&] {
             s->set_variables({{"a", 1}, {"b", 2}});
         }},
        {"stop", [&] { s->stop(); }},
    };
    for (const auto& [name, operation] : operations) {
        SCOPED_TRACE(name);
        // The counters run on through the table, so each operation is measured from the count
        // before it. Exactly one more lock rules out both a forgotten lock and a nested one, such
        // as set_volume(100) locking before it calls the two-sided overload.
        const int locks = s->locks;
        operation();
        EXPECT_EQ(s->locks, locks + 1);
        EXPECT_EQ(s->unlocks, s->locks);
    }
}

TEST(AudioStream, AnOperationThatRaisesStillUnlocks) {
    std::vector<std::string> calls;
    boost::intrusive_ptr<unlocked_stream> s(
        new unlocked_stream(std::make_unique<recording_source>(&calls)));
    EXPECT_THROW(s->set_variable("raise", 1), std::runtime_error);
    // The base set_variables calls the virtual set_variable for the entry, so the same refusal
    // comes up through the map.
    EXPECT_THROW(s->set_variables({{"raise", 1}}), std::runtime_error);
    EXPECT_EQ(s->locks, 2);
    EXPECT_EQ(s->unlocks, 2);
}

TEST(AudioStream, StartsPausedAndStopIsFinal) {
    boost::intrusive_ptr<unlocked_stream> s(
        new unlocked_stream(std::make_unique<list_source>(std::vector<std::int16_t>{})));
    EXPECT_TRUE(s->is_paused());
    EXPECT_FALSE(s->is_finished());
    EXPECT_FALSE(s->is_playing());
    s->play();
    EXPECT_TRUE(s->is_playing());
    s->stop();
    EXPECT_TRUE(s->is_paused());
    EXPECT_TRUE(s->is_finished());
    // Clears only the pause flag; the finished flag stays set, which keeps is_playing() false.
    s->play();
    EXPECT_FALSE(s->is_paused());
    EXPECT_TRUE(s->is_finished());
    EXPECT_FALSE(s->is_playing());
}

TEST(AudioStream, PassesVariablesParametersAndEventsThrough) {
    std::vector<std::string> calls;
    auto owned = std::make_unique<recording_source>(&calls);
    // Taken before the move: ownership passes to the stream, but the object stays where it is, so
    // the reference holds while the stream lives.
    recording_source& source = *owned;
    boost::intrusive_ptr<unlocked_stream> s(new unlocked_stream(std::move(owned)));

    s->set_variable("depth", -3);
    s->set_parameter("variant", "night");
    EXPECT_EQ(calls, (std::vector<std::string>{"depth=-3", "variant:night"}));
    calls.clear();
    s->set_variables({{"a", 1}, {"b", 2}, {"c", 3}});
    EXPECT_EQ(sorted(calls), (std::vector<std::string>{"a=1", "b=2", "c=3"}));

    source.raise_event("bar");
    source.raise_event("chorus");
    EXPECT_EQ(s->take_events(), (std::vector<qstring>{"bar", "chorus"}));
    EXPECT_TRUE(s->take_events().empty());
}

TEST(AudioDevice, WithoutABackendEveryPlayGivesNullAndDestroysTheSource) {
    device d;
    EXPECT_FALSE(d.is_open());
    std::vector<std::string> calls;
    bool destroyed = false;
    EXPECT_EQ(d.play(std::make_unique<recording_source>(&calls, &destroyed)), nullptr);
    // Checked after the whole play expression, by which time the rejected source must be gone.
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(d.play_clip_source(nullptr), nullptr);
    EXPECT_EQ(d.play_clip(nullptr, {{"a", 1}}), nullptr);
}

// A backend that mixes nothing by itself: the test runs the mixing pass over its list.
struct fake_backend {
    // These are static because make() takes no arguments and so cannot be told which fake_backend
    // it serves. The constructor points them at its own members, so one fake at a time is
    // supported.
    static inline stream_list* live_streams = nullptr;
    static inline std::vector<std::string>* live_events = nullptr;
    static inline std::function<void()> fail;

    class impl : public device_impl {
    public:
        impl() {
            // Runs before "open" is noted. If it raises, the object was never built and its
            // destructor does not run, so no "close" appears either.
            if (fail)
                fail();
            live_events->push_back("open");
        }
        ~impl() override {
            // A test may still hold a stream_ptr after the list lets go, so each stream is first
            // marked finished for that holder to see.
            for (const stream_ptr& s : *live_streams)
                s->detach();
            live_streams->clear();
            live_events->push_back("close");
        }
        stream_ptr create_stream(std::unique_ptr<source> source) override {
            stream_ptr s(new unlocked_stream(std::move(source)));
            live_streams->push_back(s);
            return s;
        }
        void set_paused(bool paused) override {
            live_events->push_back(paused ? "pause" : "resume");
        }
    };

    static std::unique_ptr<device_impl> make() { return std::make_unique<impl>(); }

    // Registers the backend as "sdl", ahead of the real one. Only in a child process: the
    // registry cannot give the record back.
    fake_backend() {
        live_streams = &streams;
        live_events = &events;
        fail = nullptr;
        // The device asks for "sdl" and the newest record of a name wins, so this one hides the
        // real backend.
        register_backend(record, &make, "sdl");
    }

    // The backend's destructor writes to both lists, so a test must declare the fake before the
    // device, which is then destroyed first.
    stream_list streams;
    std::vector<std::string> events;
    backend_registration record;
};

// The two calls before open() only store the state; opening then notes "open" and "pause".
// Repeating true adds nothing, the first false adds "resume" and the second nothing. Opening again
// closes the old backend before the new one starts and applies the current state: "close", "open",
// "resume". The final close() adds the last "close".
TEST(AudioDevice, OpenAppliesThePauseStateAndPausingForwardsOnlyChanges) {
    TARVINE_IN_CHILD_PROCESS({
        fake_backend fake;
        device d;
        d.set_paused(true);
        d.set_paused(true);
        EXPECT_TRUE(d.is_paused());
        d.open();
        EXPECT_TRUE(d.is_open());
        d.set_paused(true);
        d.set_paused(false);
        d.set_paused(false);
        d.open();
        d.close();
        EXPECT_FALSE(d.is_open());
        EXPECT_EQ(fake.events, (std::vector<std::string>{"open", "pause", "resume", "close", "open",
                                                         "resume", "close"}));
    });
}

// mix_pass takes its size in bytes: 8 samples of 2 bytes are 16. The buffer starts filled with 1,
// so zeros prove that silence was written. The 64 samples fill eight passes; one pass after play()
// and eight in the loop make nine, so the last finds the source dry.
TEST(AudioDevice, NewStreamIsSilentUntilPlayedAtUnityVolume) {
    TARVINE_IN_CHILD_PROCESS({
        fake_backend fake;
        device d;
        d.open();
        stream_ptr s = d.play(std::make_unique<list_source>(std::vector<std::int16_t>(64, 100)));
        ASSERT_NE(s, nullptr);
        std::vector<std::int16_t> out(8, 1);
        mix_pass(fake.streams, reinterpret_cast<std::uint8_t*>(out.data()), 16);
        EXPECT_EQ(out, std::vector<std::int16_t>(8, 0));
        s->play();
        mix_pass(fake.streams, reinterpret_cast<std::uint8_t*>(out.data()), 16);
        EXPECT_EQ(out, std::vector<std::int16_t>(8, 100));
        // Not looping: the source runs dry and the stream finishes.
        for (int i = 0; i < 8; ++i)
            mix_pass(fake.streams, reinterpret_cast<std::uint8_t*>(out.data()), 16);
        EXPECT_TRUE(s->is_finished());
    });
}

// The clip's `calls` must be set before it is played, as make_source hands it to the new source.
// The returned stream pointers are dropped at once, yet both streams remain because the backend's
// list owns them too.
TEST(AudioDevice, PlayingAClipMakesASourceWithTheVariables) {
    TARVINE_IN_CHILD_PROCESS({
        fake_backend fake;
        device d;
        d.open();
        std::vector<std::string> calls;
        struct recording_clip : clip {
            std::vector<std::string>* calls;
            std::unique_ptr<source> make_source() const override {
                return std::make_unique<recording_source>(calls);
            }
        };
        boost::intrusive_ptr<recording_clip> c(new recording_clip);
        c->calls = &calls;
        EXPECT_NE(d.play_clip(c, {{"a", 1}, {"b", 2}}), nullptr);
        EXPECT_EQ(sorted(calls), (std::vector<std::string>{"a=1", "b=2"}));
        EXPECT_NE(d.play_clip_source(c), nullptr);
        EXPECT_EQ(fake.streams.size(), 2u);
    });
}

// The test keeps its pointer across the second open(), so it can see that the old backend's
// destructor detached the stream.
TEST(AudioDevice, ReopeningFinishesTheStreamsOfTheOldBackend) {
    TARVINE_IN_CHILD_PROCESS({
        fake_backend fake;
        device d;
        d.open();
        stream_ptr s = d.play(std::make_unique<list_source>(std::vector<std::int16_t>(64)));
        s->play();
        d.open();
        EXPECT_TRUE(s->is_finished());
        EXPECT_TRUE(d.is_open());
    });
}

// The log capture starts after the successful open, so its single line comes from the failing one.
// The device does not fall back on its earlier backend: it is closed and play gives null. An
// exception that is not the engine's own type passes through open() to the caller, and again
// leaves the device closed.
TEST(AudioDevice, EngineErrorOfTheBackendIsLoggedAndLeavesTheDeviceClosed) {
    TARVINE_IN_CHILD_PROCESS({
        fake_backend fake;
        device d;
        d.open();
        ASSERT_TRUE(d.is_open());
        log_capture capture;
        fake_backend::fail = [] { BOOST_THROW_EXCEPTION(error("no sound card")); };
        d.open();
        EXPECT_FALSE(d.is_open());
        EXPECT_EQ(d.play(std::make_unique<list_source>(std::vector<std::int16_t>{})), nullptr);
        ASSERT_EQ(capture.lines().size(), 1u);
        EXPECT_EQ(capture.lines()[0].level, 4);
        EXPECT_NE(capture.texts()[0].find("no sound card"), std::string::npos);

        fake_backend::fail = [] { throw std::runtime_error("not an engine error"); };
        EXPECT_THROW(d.open(), std::runtime_error);
        EXPECT_FALSE(d.is_open());
    });
}

TEST(AudioDevice, OpenWithoutAnSdlBackendLogsAndStaysClosed) {
    TARVINE_IN_CHILD_PROCESS({
        clear_backends();
        log_capture capture;
        device d;
        d.open();
        EXPECT_FALSE(d.is_open());
        ASSERT_EQ(capture.lines().size(), 1u);
        EXPECT_EQ(capture.lines()[0].level, 4);
        EXPECT_NE(capture.texts()[0].find("No audio backend named 'sdl' is registered."),
                  std::string::npos);
    });
}

// A factory just to fill a record: the registry tests compare names and addresses and never call
// it.
std::unique_ptr<device_impl> no_device() {
    return nullptr;
}

std::vector<std::string> registered_names() {
    std::vector<std::string> names;
    for (const backend_registration* r : backend_names())
        names.emplace_back(r->name);
    return names;
}

TEST(AudioBackends, SdlRegistersItselfBeforeMain) {
    // Compares the whole list, so it would also fail if another test registered a backend in this
    // process.
    EXPECT_EQ(registered_names(), std::vector<std::string>{"sdl"});
    ASSERT_NE(find_backend("sdl"), nullptr);
    EXPECT_STREQ(find_backend("sdl")->name, "sdl");
}

// The records are static because the registry hands out their addresses, not copies. The second
// "alpha" hides the first without replacing its record. The near misses cover case, a prefix, a
// trailing space, an empty name and a longer one; the six-character string with a final NUL would
// match if names were compared only up to the first NUL.
TEST(AudioBackends, NewestFirstExactNamesAndClearEmptiesTheList) {
    TARVINE_IN_CHILD_PROCESS({
        static backend_registration alpha, beta, alpha_again;
        register_backend(alpha, &no_device, "alpha");
        register_backend(beta, &no_device, "beta");
        EXPECT_EQ(registered_names(), (std::vector<std::string>{"beta", "alpha", "sdl"}));
        EXPECT_EQ(find_backend("alpha"), &alpha);
        register_backend(alpha_again, &no_device, "alpha");
        EXPECT_EQ(find_backend("alpha"), &alpha_again);
        for (const char* name : {"Alpha", "alph", "alpha ", "", "sdl2"})
            EXPECT_EQ(find_backend(name), nullptr) << name;
        EXPECT_EQ(find_backend(std::string("alpha\0", 6)), nullptr);

        clear_backends();
        EXPECT_TRUE(backend_names().empty());
        EXPECT_EQ(find_backend("sdl"), nullptr);
    });
}

}  // namespace
}  // namespace tarvine::audio
