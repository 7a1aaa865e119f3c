#pragma once

// A clock the tests drive themselves for the modal loop, and the set-up every loop test runs
// in: a forked child (the loop's clock, stack and counters are process-wide) with its own
// per-user directory and SDL started on the dummy drivers.

#include <cstdint>
#include <functional>

#include "game/ui/loop_clock.hpp"

namespace tarvine::corvel::testing {

class fake_clock final : public loop_clock {
public:
    fake_clock();
    ~fake_clock() override;

    std::uint64_t now_ms() override { return now; }
    // Answers false while `inactive_checks` lasts, each time letting `time_away` pass and
    // queueing a key press, so that the loop's input wait returns.
    bool window_active() override;
    void pause_audio() override { ++pauses; }
    void resume_audio() override { ++resumes; }

    std::uint64_t now = 100'000;
    int inactive_checks = 0;
    std::uint64_t time_away = 500;
    int pauses = 0;
    int resumes = 0;

private:
    loop_clock* previous_;
};

// Runs the body in a child process with a scratch per-user directory, SDL running and a fake
// clock installed.
void run_with_fake_clock(const std::function<void(fake_clock&)>& body);

}  // namespace tarvine::corvel::testing
