#pragma once

// A clock the tests drive themselves for the modal loop, and the set-up every loop test runs
// in: a forked child (the loop's clock, stack and counters are process-wide) with its own
// per-user directory and SDL started on the dummy drivers.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "game/ui/loop_clock.hpp"
#include "tarvine/libs/sdl/sdl_event.hpp"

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
    // `time_away` pass and queueing a key press, so that the loop's input wait returns; check
    // number `away_at` (counted from 1) adds one such answer, for a window whose focus flickers
    // in the step that reads the batch queued by the check before.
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
    std::size_t checks = 0;
    std::size_t away_at = 0;
    int pauses = 0;
    int resumes = 0;

private:
    loop_clock* previous_;
};

// A key press or release of that key code.
sdl::event key_event(std::int32_t key, bool down);

// The events of one step, and those of one key going down or up.
using step_events = std::vector<sdl::event>;
step_events press(std::int32_t key);
step_events release(std::int32_t key);
// In a menu: down `count` times, then Return.
std::vector<step_events> choose_after(int count);

// A row of a table of modal runs: `run` opens a screen and turns its answer into an int, while
// the clock hands the poll one batch of `keys` a step (each batch is read by the step after the
// one that queued it).
struct scripted_run {
    std::string name;
    std::function<int()> run;
    std::deque<step_events> keys;
    int result;
};

// Runs the rows one after another in one child (run_with_fake_clock) on a clock that moves 3 ms
// a reading: each must answer its result and leave the interaction stack empty. The SDL key codes
// of Left, Up, Down, Return and Escape are released between rows.
void expect_scripted_runs(const std::vector<scripted_run>& rows);

// Makes `dir` the per-user directory of a forked child. A test that reaches the per-user
// directory (the game's settings, saved games or logs) does so in a child: the directory set in
// the test process would be every later test's, and its engine path (user_data_dir()) is made
// once, when the game first reads its settings or saved games. Fails, naming the cause, when
// the test process had already made it.
void use_child_user_data_dir(const std::filesystem::path& dir);

// Runs the body in a child process with a scratch per-user directory, SDL running and a fake
// clock installed. The window fixtures are mounted before, in this process, so that the
// child's files are cleaned up.
void run_with_fake_clock(const std::function<void(fake_clock&)>& body);

}  // namespace tarvine::corvel::testing
