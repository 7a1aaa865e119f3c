/*
 * Feeds scripted keys to modal screens from inside the loop's own clock calls. A call of
 * window_active runs at most one queued step, whose action pushes an SDL event or compares a
 * picture, so the loop handles the effects of one step before the next is tried. Steps go strictly
 * in the order queued: a later one waits even if its condition already holds. The constructor
 * installs the script as loop clock and the destructor puts the previous clock back, so nested
 * scripts have to end innermost first.
 */
#include "game/screens/tests/screen_script.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>

#include "game/gfx/display.hpp"
#include "game/ui/interaction.hpp"
#include "game/ui/tests/demo_data.hpp"
#include "game/ui/tests/font_fixtures.hpp"
#include "game/ui/window.hpp"
#include "tarvine/app/user_data.hpp"
#include "tarvine/fs/node.hpp"
#include "tarvine/glimmora/render_context.hpp"
#include "tarvine/libs/sdl/sdl_event.hpp"
#include "tarvine/testing/golden_picture.hpp"
#include "tarvine/testing/temp_dir.hpp"

namespace tarvine::corvel::testing {

screen_script::screen_script() : previous_(set_loop_clock(this)) {}

screen_script::~screen_script() {
    set_loop_clock(previous_);
}

std::uint64_t screen_script::now_ms() {
    if (frozen_)
        return 0;
    // Tested before the clock advances: readings run 100000, 100003 and so on up to 160000, and
    // the one after that throws. Frozen readings do not count towards it.
    if (now_ > deadline_)
        throw std::runtime_error("the screens did not end as the script expected");
    const std::uint64_t t = now_;
    now_ += 3;
    return t;
}

bool screen_script::window_active() {
    const auto& stack = interaction_stack();
    if (!stack.empty() && dynamic_cast<const WindowInteractionImpl*>(stack.back()) &&
        !dynamic_cast<const PulldownInteractionImpl*>(stack.back()))
        saw_fixed_window_ = true;
    if (each_step)
        each_step();
    if (!steps_.empty() && steps_.front().ready()) {
        // Taken out of the queue before it runs, so that the action may append steps itself, and
        // done() already holds while the last action runs.
        const std::function<void()> act = std::move(steps_.front().act);
        steps_.pop_front();
        act();
    }
    return true;
}

void screen_script::then(std::function<bool()> ready, std::function<void()> act) {
    steps_.push_back({std::move(ready), std::move(act)});
}

void screen_script::tap(std::function<bool()> ready, std::int32_t key, std::uint16_t mod) {
    then(std::move(ready), [key, mod] {
        sdl::event e = key_event(key, true);
        e.mod = mod;
        sdl::push_event(e);
    });
    // The release is a step of its own, so a tap takes two calls of window_active and the loop
    // sees the key held in between.
    then([] { return true; }, [key] { sdl::push_event(key_event(key, false)); });
}

void screen_script::tap(std::int32_t key, std::uint16_t mod) {
    tap([] { return true; }, key, mod);
}

void screen_script::picture(std::function<bool()> ready, const std::string& name,
                            const std::filesystem::path& data_dir) {
    then(std::move(ready), [this, name, data_dir] {
        frozen_ = true;
        expect_screen_picture(name, data_dir);
        frozen_ = false;
    });
}

void run_on_demo_data(const std::function<void(fake_clock&)>& body) {
    mount_demo_data();
    run_with_fake_clock(body);
}

bool at_rest(std::size_t depth) {
    const auto& stack = interaction_stack();
    // Compared first, so that back() is reached only with `depth` interactions running; `depth` is
    // at least 1.
    if (stack.size() != depth)
        return false;
    const auto* pulldown = dynamic_cast<const PulldownInteractionImpl*>(stack.back());
    return !pulldown || pulldown->current_phase() == PulldownInteractionImpl::phase::shown;
}

std::string config_file_text() {
    fs::flush_all();
    const std::filesystem::path file = native_user_data_dir() / "config";
    return std::filesystem::exists(file) ? tarvine::testing::slurp(file) : std::string();
}

void expect_drawn_picture(const std::string& name, const std::function<void()>& drawing,
                          const std::filesystem::path& data_dir) {
    // The canvas target takes the drawing contexts over; the display gets its own back.
    const glimmora::render_context window = display::window_context;
    const glimmora::render_context canvas = display::canvas;
    {
        // The inner block ends the target before the saved contexts are put back, so its
        // destructor cannot undo that.
        const canvas_target target(0);
        drawing();
        tarvine::testing::expect_picture(data_dir / (name + ".png"), target.bitmap());
    }
    display::window_context = window;
    display::canvas = canvas;
}

void expect_screen_picture(const std::string& name, const std::filesystem::path& data_dir) {
    expect_drawn_picture(
        name, [] { draw_stack(0); }, data_dir);
}

}  // namespace tarvine::corvel::testing
