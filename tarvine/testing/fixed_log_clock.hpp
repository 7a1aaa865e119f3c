#pragma once

// A test fixture whose log lines carry one fixed time, 2026-12-12 12:45:39 UTC, in UTC; the clock
// and the time zone it replaced come back after each test. And the log's clock set, for a scope,
// to a time that the test moves on, as the seconds of a game played in less.

#include <gtest/gtest.h>

#include <time.h>

#include <atomic>
#include <ctime>
#include <optional>

#include "tarvine/core/log.hpp"
#include "tarvine/testing/scoped_environment.hpp"

namespace tarvine::testing {

class FixedLogClockTest : public ::testing::Test {
protected:
    static std::time_t fixed_clock() { return 1797079539; }

    void SetUp() override {
        utc_.emplace("TZ", "UTC");
        tzset();
        previous_ = set_log_clock(&fixed_clock);
    }
    void TearDown() override {
        set_log_clock(previous_);
        utc_.reset();
        tzset();
    }

private:
    log_clock_function previous_ = nullptr;
    std::optional<scoped_environment> utc_;
};

// While it lives the log's clock shows a time that only advance() moves; the clock before comes
// back at its end. One at a time.
class moved_log_clock {
public:
    explicit moved_log_clock(std::time_t start = 1797079539) {
        now_ = start;
        previous_ = set_log_clock(&now);
    }
    ~moved_log_clock() { set_log_clock(previous_); }
    moved_log_clock(const moved_log_clock&) = delete;
    moved_log_clock& operator=(const moved_log_clock&) = delete;

    void advance(std::time_t seconds) { now_ += seconds; }

private:
    static std::time_t now() { return now_.load(); }
    static inline std::atomic<std::time_t> now_{0};
    log_clock_function previous_ = nullptr;
};

}  // namespace tarvine::testing
