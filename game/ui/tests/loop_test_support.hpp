#pragma once

// A clock the tests drive themselves for the modal loop, and the set-up every loop test runs
// in: a forked child (the loop's clock, stack and counters are process-wide) with its own
// per-user directory and SDL started on the dummy drivers.

#include <cstdint>
#include <deque>
#include <functional>
#include <stdexcept>
#include <vector>

#include "game/ui/loop_clock.hpp"
#include "tarvine/util/libs/sdl/sdl_event.hpp"

namespace tarvine::corvel::testing {

class fake_clock final : public loop_clock {
public:
    fake_clock();
    ~fake_clock() override;

    // Each reading lets `advance_per_read` pass after it, for screens that do not move the
    // clock themselves.
    std::uint64_t now_ms() override {
        if (now > deadline)
            throw std::runtime_error("the run did not end in time");
        const std::uint64_t t = now;
        now += advance_per_read;
        return t;
    }
    // Asked once in every step, after its input poll: queues the next batch of `script`, read
    // by the next step's poll. Answers false while `inactive_checks` lasts, each time letting
    // `time_away` pass and queueing a key press, so that the loop's input wait returns.
    bool window_active() override;
    void pause_audio() override { ++pauses; }
    void resume_audio() override { ++resumes; }

    std::uint64_t now = 100'000;
    std::uint64_t advance_per_read = 0;
    // A run that should have ended is stopped here, a day of the clock in.
    std::uint64_t deadline = now + 86'400'000;
    std::deque<std::vector<sdl::event>> script;
    int inactive_checks = 0;
    std::uint64_t time_away = 500;
    int pauses = 0;
    int resumes = 0;

private:
    loop_clock* previous_;
};

// Key codes of the default keys of the actions.
namespace keys {
inline constexpr std::int32_t left_key = 0x40000050;
inline constexpr std::int32_t up_key = 0x40000052;
inline constexpr std::int32_t down_key = 0x40000051;
inline constexpr std::int32_t return_key = 0x0D;
inline constexpr std::int32_t escape_key = 0x1B;
}  // namespace keys

// A key press or release of that key code.
sdl::event key_event(std::int32_t key, bool down);

// Runs the body in a child process with a scratch per-user directory, SDL running and a fake
// clock installed. The window fixtures are mounted before, in this process, so that the
// child's files are cleaned up.
void run_with_fake_clock(const std::function<void(fake_clock&)>& body);

}  // namespace tarvine::corvel::testing
