#pragma once

// A test fixture whose log lines carry one fixed time, 2026-12-12 12:45:39 UTC, in UTC; the clock
// it replaced comes back after each test.

#include <gtest/gtest.h>

#include <stdlib.h>
#include <time.h>

#include <ctime>

#include "tarvine/core/log.hpp"

namespace tarvine::testing {

class FixedLogClockTest : public ::testing::Test {
protected:
    static std::time_t fixed_clock() { return 1797079539; }

    void SetUp() override {
        setenv("TZ", "UTC", 1);
        tzset();
        previous_ = set_log_clock(&fixed_clock);
    }
    void TearDown() override { set_log_clock(previous_); }

private:
    log_clock_function previous_ = nullptr;
};

}  // namespace tarvine::testing
