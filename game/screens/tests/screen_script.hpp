#pragma once

// Runs through nested screens on the real modal loop, driven by what is on screen rather than
// by counted steps: a loop clock that, once per step, does the first waiting action of its
// script as soon as that action's condition holds (a window at rest at some depth, say).
// Installed over the fake clock of testing::run_with_fake_clock, in its child.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <string>

#include "game/ui/loop_clock.hpp"
#include "game/ui/tests/loop_test_support.hpp"

namespace tarvine::corvel::testing {

class screen_script final : public loop_clock {
public:
    screen_script();
    ~screen_script() override;
    screen_script(const screen_script&) = delete;
    screen_script& operator=(const screen_script&) = delete;

    // 3 ms a reading; stopped with an exception a minute of this clock in, when the screens
    // have not ended as the script expected. Frozen at 0 while a picture is drawn, so that
    // animations show their first frame.
    std::uint64_t now_ms() override;
    // Does the waiting action when it is due; always active.
    bool window_active() override;
    void pause_audio() override {}
    void resume_audio() override {}

    // Appends an action done once `ready` holds.
    void then(std::function<bool()> ready, std::function<void()> act);
    // Presses the key (with the modifier keys of `mod`) once `ready` holds, and lets it go in
    // the next step.
    void tap(std::function<bool()> ready, std::int32_t key, std::uint16_t mod = 0);
    // The same in the next step.
    void tap(std::int32_t key, std::uint16_t mod = 0);
    // Compares the whole canvas, as the top screen draws it, with the golden picture `name`
    // in `data_dir`, by default the calling test's own.
    void picture(std::function<bool()> ready, const std::string& name,
                 const std::filesystem::path& data_dir = TARVINE_TEST_DATA_DIR);

    bool done() const { return steps_.empty(); }
    // Called at every step before the script's action, to watch what is shown.
    std::function<void()> each_step;
    // Whether a window that does not slide (a question) was ever on top.
    bool saw_fixed_window() const { return saw_fixed_window_; }

private:
    struct step {
        std::function<bool()> ready;
        std::function<void()> act;
    };

    loop_clock* previous_;
    std::uint64_t now_ = 100'000;
    std::uint64_t deadline_ = now_ + 60'000;
    bool frozen_ = false;
    bool saw_fixed_window_ = false;
    std::deque<step> steps_;
};

// testing::run_with_fake_clock on the demo data: mounted first, so that it serves the fonts and
// the window tiles before the framework's own test fixtures.
void run_on_demo_data(const std::function<void(fake_clock&)>& body);

// `depth` interactions are running and the top one stands still (a pull-down that has slid in,
// or any other screen).
bool at_rest(std::size_t depth);

// The game's settings file once every queued write is done; empty when there is none.
std::string config_file_text();

// What `drawing` draws on a black canvas compared with the golden picture `name` of this
// module's tests; the drawing contexts are given back afterwards.
void expect_drawn_picture(const std::string& name, const std::function<void()>& drawing,
                          const std::filesystem::path& data_dir = TARVINE_TEST_DATA_DIR);
// The same for the top screen as the loop draws it, with what the screens beneath show over it.
void expect_screen_picture(const std::string& name,
                           const std::filesystem::path& data_dir = TARVINE_TEST_DATA_DIR);

}  // namespace tarvine::corvel::testing
