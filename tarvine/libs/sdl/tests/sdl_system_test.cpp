/*
 * Checks that sdl_system objects share one running SDL: the first holder starts it, and the last
 * one to go runs the shutdown callbacks and stops it. Further tests follow SDL's messages into the
 * log, its low-memory event into the caches and a failed start into an exception. The holder count
 * and the callback list outlive any single holder, so each test has to let go of all its holders
 * before it ends. The fixture selects SDL's dummy drivers and captures the log.
 */
#include "tarvine/libs/sdl/sdl_system.hpp"

#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <boost/exception/get_error_info.hpp>

#include "tarvine/core/cached_base.hpp"
#include "tarvine/core/error.hpp"
#include "tarvine/testing/log_capture.hpp"
#include "tarvine/testing/scoped_environment.hpp"

namespace tarvine {
namespace {

// The callbacks are lambdas without captures, so they leave their letters here; SetUp empties it
// for each test.
std::vector<char> calls;

class SdlSystem : public ::testing::Test {
protected:
    void SetUp() override {
        environment_.set("SDL_VIDEODRIVER", "dummy");
        environment_.set("SDL_AUDIODRIVER", "dummy");
        calls.clear();
    }
    // Called with 0, SDL_WasInit returns the mask of all running parts. The holders are locals of
    // the test body and are gone by now, so anything left means a start without its matching stop.
    void TearDown() override { EXPECT_EQ(SDL_WasInit(0), 0u); }

    testing::scoped_environment environment_;
    log_capture capture_;
};

TEST_F(SdlSystem, FirstHolderStartsLastStopsAndCallbacksRunNewestFirst) {
    std::optional<sdl_system> first(std::in_place, SDL_INIT_EVENTS);
    // The expected entry borrows the captured one's own line field, so the comparison pins the
    // level, the text and the number of entries. at(0) throws if nothing was logged.
    EXPECT_EQ(capture_.lines(), (std::vector<log_capture::captured_line>{
                                    {2, "(SDL) SDL initialized.", capture_.lines().at(0).line}}));
    EXPECT_EQ(SDL_GetHint("SDL_SHUTDOWN_DBUS_ON_QUIT"), std::string("1"));

    std::optional<sdl_system> second(std::in_place, SDL_INIT_VIDEO);
    // SDL may log its own debug lines while the video subsystem starts; no second start line.
    const auto texts = capture_.texts();
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "(SDL) SDL initialized."), 1);
    EXPECT_NE(SDL_WasInit(SDL_INIT_VIDEO), 0u);

    sdl_system::add_shutdown_callback([] { calls.push_back('A'); });
    sdl_system::add_shutdown_callback([] { calls.push_back('B'); });
    sdl_system::add_shutdown_callback([] { calls.push_back('C'); });

    first.reset();
    // The second holder still counts, so the callbacks wait. The events part must stay up too,
    // although the first holder asked for it, because SDL's video part depends on it.
    EXPECT_TRUE(calls.empty());
    EXPECT_NE(SDL_WasInit(SDL_INIT_EVENTS), 0u);

    second.reset();
    EXPECT_EQ(calls, (std::vector<char>{'C', 'B', 'A'}));
    EXPECT_EQ(SDL_WasInit(0), 0u);
}

TEST_F(SdlSystem, ThrowingCallbackIsLoggedAndTheOthersStillRun) {
    {
        sdl_system holder(SDL_INIT_EVENTS);
        sdl_system::add_shutdown_callback([] { calls.push_back('A'); });
        sdl_system::add_shutdown_callback([] { throw std::runtime_error("callback failed"); });
        sdl_system::add_shutdown_callback([] { calls.push_back('C'); });
        // Removes the start message, so that what is counted below was logged by the stop. The
        // callbacks run in the holder's destructor as this block closes, where an escaping
        // exception would end the process.
        capture_.clear();
    }
    EXPECT_EQ(calls, (std::vector<char>{'C', 'A'}));
    ASSERT_EQ(capture_.lines().size(), 1u);
    EXPECT_EQ(capture_.lines()[0].level, 4);
    EXPECT_NE(capture_.texts()[0].find("callback failed"), std::string::npos);

    // The list was emptied: the next stop runs nothing.
    calls.clear();
    { sdl_system holder(SDL_INIT_EVENTS); }
    EXPECT_TRUE(calls.empty());
}

TEST_F(SdlSystem, SdlMessagesReachTheLogAtTheirLevels) {
    sdl_system holder(SDL_INIT_EVENTS);
    // SDL drops verbose and debug messages in these categories by default, so their arrival below
    // shows that its levels were opened up.
    capture_.clear();
    SDL_LogVerbose(SDL_LOG_CATEGORY_APPLICATION, "verbose %d", 1);
    SDL_LogDebug(SDL_LOG_CATEGORY_VIDEO, "debug");
    SDL_LogInfo(SDL_LOG_CATEGORY_AUDIO, "info");
    SDL_LogWarn(SDL_LOG_CATEGORY_APPLICATION, "warning");
    SDL_LogError(SDL_LOG_CATEGORY_ERROR, "error");
    SDL_LogCritical(SDL_LOG_CATEGORY_SYSTEM, "critical");
    // Priorities out of range count as debug; the text is an argument, never a format.
    sdl_log_output(nullptr, 0, 0, "zero");
    sdl_log_output(nullptr, 0, 99, "%s %d");

    std::vector<std::pair<int, std::string>> seen;
    for (const auto& l : capture_.lines())
        seen.emplace_back(l.level, l.text);
    EXPECT_EQ(seen, (std::vector<std::pair<int, std::string>>{{1, "(SDL) verbose 1"},
                                                              {1, "(SDL) debug"},
                                                              {2, "(SDL) info"},
                                                              {3, "(SDL) warning"},
                                                              {4, "(SDL) error"},
                                                              {5, "(SDL) critical"},
                                                              {1, "(SDL) zero"},
                                                              {1, "(SDL) %s %d"}}));
}

struct counting_entry : cached_base {
    bool drop() override {
        ++drops;
        return true;
    }
    int drops = 0;
};

TEST_F(SdlSystem, LowMemoryEventPurgesTheCaches) {
    // Declared before the holder, so the entries are destroyed after SDL has stopped.
    counting_entry older, newer;
    older.set_cached(true);
    newer.set_cached(true);
    sdl_system holder(SDL_INIT_EVENTS);

    SDL_Event event{};
    event.type = SDL_USEREVENT;
    SDL_PushEvent(&event);
    // An ordinary event must leave the caches alone. No event is polled in this test, so the
    // reaction to the low-memory event has to happen inside SDL_PushEvent.
    EXPECT_EQ(older.drops, 0);

    event.type = SDL_APP_LOWMEMORY;
    SDL_PushEvent(&event);
    EXPECT_EQ(older.drops, 1);
    // One event does not empty everything: the older entry goes first, and the newer one is not
    // asked once drop() has returned true.
    EXPECT_EQ(newer.drops, 0);
}

TEST_F(SdlSystem, FailedStartRaisesSdlsErrorAndCountsNoHolder) {
    // Replaces the dummy driver from SetUp. SDL looks for the driver when video starts, so holders
    // that ask for events alone still succeed below.
    environment_.set("SDL_VIDEODRIVER", "no-such-driver");
    try {
        sdl_system holder(SDL_INIT_VIDEO);
        FAIL() << "no error raised";
    } catch (const error& e) {
        const std::string* description = boost::get_error_info<error_description>(e);
        ASSERT_NE(description, nullptr);
        EXPECT_EQ(*description, SDL_GetError());
        EXPECT_FALSE(description->empty());
        const char* const* function = boost::get_error_info<boost::throw_function>(e);
        ASSERT_NE(function, nullptr);
        // The error names the helper that raised it, not the constructor that called the helper.
        EXPECT_STREQ(*function, "void tarvine::raise_sdl_error()");
    }
    EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);

    // A later holder is the first again; a failing second holder leaves the count alone.
    capture_.clear();
    std::optional<sdl_system> first(std::in_place, SDL_INIT_EVENTS);
    EXPECT_EQ(capture_.texts(), std::vector<std::string>{"(SDL) SDL initialized."});
    sdl_system::add_shutdown_callback([] { calls.push_back('X'); });
    EXPECT_THROW(sdl_system second(SDL_INIT_VIDEO), error);
    EXPECT_TRUE(calls.empty());
    // Had the failed second holder been counted, this would not be the last one and the callback
    // would not run.
    first.reset();
    EXPECT_EQ(calls, std::vector<char>{'X'});
}

}  // namespace
}  // namespace tarvine
