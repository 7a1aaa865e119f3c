#pragma once

// A test fixture whose log lines carry one fixed time, 2026-12-12 12:45:39 UTC, in UTC; the clock
// and the time zone it replaced come back after each test.

#include <gtest/gtest.h>

#include <time.h>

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

}  // namespace tarvine::testing
