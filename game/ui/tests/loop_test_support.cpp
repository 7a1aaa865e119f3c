/*
 * Plays scripted key presses to modal loops on a clock that tests control. run_with_fake_clock
 * prepares the child process and installs the clock; from then on the loop's own question whether
 * its window is active feeds it, one batch of events a check, so a script advances only as fast as
 * the loop runs. The key builders make those batches, and expect_scripted_runs plays a table of
 * them through one clock and one SDL event queue, so it has to clear up between rows.
 */
#include "game/ui/tests/loop_test_support.hpp"

#include <gtest/gtest.h>

#include "game/gfx/sdl_instance.hpp"
#include "game/input/input.hpp"
#include "game/ui/interaction.hpp"
#include "game/ui/tests/window_fixtures.hpp"
#include "tarvine/app/user_data.hpp"
#include "tarvine/fs/native_path.hpp"
#include "tarvine/fs/path.hpp"
#include "tarvine/libs/sdl/sdl_event.hpp"
#include "tarvine/libs/sdl/sdl_key_codes.hpp"
#include "tarvine/testing/temp_dir.hpp"
#include "tarvine/testing/test_support.hpp"

namespace tarvine::corvel::testing {

fake_clock::fake_clock() : previous_(set_loop_clock(this)) {}

// Clocks must go in reverse order of creation; otherwise the last one to go would put back a clock
// already destroyed.
fake_clock::~fake_clock() {
    set_loop_clock(previous_);
}

bool fake_clock::window_active() {
    if (++checks == away_at)
        ++inactive_checks;
    // Queued ahead of the 'k' press below, so an inactive answer hands the loop the script's
    // events first.
    if (!script.empty()) {
        for (const sdl::event& e : script.front())
            sdl::push_event(e);
        script.pop_front();
    }
    if (inactive_checks == 0)
        return true;
    --inactive_checks;
    now += time_away;
    sdl::push_event(key_event('k', true));
    return false;
}

sdl::event key_event(std::int32_t key, bool down) {
    sdl::event e;
    e.type = down ? sdl::event_type::key_down : sdl::event_type::key_up;
    e.down = down;
    e.key = key;
    return e;
}

step_events press(std::int32_t key) {
    return {key_event(key, true)};
}

step_events release(std::int32_t key) {
    return {key_event(key, false)};
}

// A count of 2 gives five steps: down pressed, released, pressed, released, then Return pressed
// and left held.
std::vector<step_events> choose_after(int count) {
    std::vector<step_events> keys;
    for (int i = 0; i < count; ++i) {
        keys.push_back(press(sdl::key_down));
        keys.push_back(release(sdl::key_down));
    }
    keys.push_back(press(sdl::key_return));
    return keys;
}

void expect_scripted_runs(const std::vector<scripted_run>& rows) {
    run_with_fake_clock([&](fake_clock& clock) {
        clock.advance_per_read = 3;
        for (const scripted_run& r : rows) {
            SCOPED_TRACE(r.name);
            Input::clear_state();
            // Also drops the batches that a row ending early left unread.
            clock.script = r.keys;
            EXPECT_EQ(r.run(), r.result);
            EXPECT_TRUE(interaction_stack().empty());
            for (std::int32_t k :
                 {sdl::key_left, sdl::key_up, sdl::key_down, sdl::key_return, sdl::key_escape})
                sdl::push_event(key_event(k, false));
            // Takes the releases off the queue, where the next row's first poll would otherwise
            // find them.
            poll_input(nullptr, false);
        }
    });
}

void use_child_user_data_dir(const std::filesystem::path& dir) {
    set_user_data_dir(dir);
    ASSERT_EQ(user_data_dir().to_string(), fs::from_native(dir).to_string())
        << "the per-user directory was already fixed in the test process: an earlier test had "
           "the game read its settings or saved games there instead of in a forked child";
}

void run_with_fake_clock(const std::function<void(fake_clock&)>& body) {
    mount_window_fixtures();
    tarvine::testing::temp_dir dir;
    TARVINE_IN_CHILD_PROCESS({
        ASSERT_NO_FATAL_FAILURE(use_child_user_data_dir(dir.path()));
        sdl_instance sdl;
        fake_clock clock;
        body(clock);
    });
}

}  // namespace tarvine::corvel::testing
