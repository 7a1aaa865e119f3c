// A menu chosen with key presses typed into the game's window by another program: opens the
// display with the "opengl3" driver in a window titled as the only argument, runs a menu box of
// three items ("Zero", "One", "Two") through the modal loop with the system clock, and prints
// "chosen N", N the chosen index or -1 when cancelled. menu_choice_x11.sh drives it with xdotool
// under Xvfb.
//
// So that the driver never types ahead of the game, the probe prints "ready" after the first
// step the loop runs (only once the window is active) and "took K" after each step in which an
// action became held, K the last key code seen (the window system's repeats of a held key press
// nothing). The menu moves again after 16 steps of a held direction, which a loaded machine can
// let pass before the driver releases the key: so after such a step (unless it closed the menu)
// the probe waits, inside the step, for a line on its standard input that the driver writes
// once the key is up. Exits 1, saying why on the standard error, when the display opens with
// another driver, no line comes within a minute, or anything fails.

#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <stdexcept>
#include <string>

#include "game/gfx/display.hpp"
#include "game/gfx/sdl_instance.hpp"
#include "game/input/input.hpp"
#include "game/ui/tests/window_fixtures.hpp"
#include "game/ui/window.hpp"
#include "tarvine/app/user_data.hpp"
#include "tarvine/core/error.hpp"
#include "tarvine/glimmora/display.hpp"
#include "tarvine/glimmora/render_context.hpp"
#include "tarvine/glimmora/tests/gl_driver_pin.hpp"
#include "tarvine/testing/temp_dir.hpp"

namespace tarvine::corvel {
namespace {

void say(const std::string& line) {
    fprintf(stdout, "%s\n", line.c_str());
    fflush(stdout);
}

// One line of the standard input, within a minute.
void await_release() {
    pollfd in{STDIN_FILENO, POLLIN, 0};
    char c = 0;
    do {
        if (poll(&in, 1, 60'000) != 1 || read(STDIN_FILENO, &c, 1) != 1)
            throw std::runtime_error("the driver did not say that the key is up");
    } while (c != '\n');
}

// The menu box's content, reporting its steps.
class reporting_menu final : public WindowInteraction {
public:
    explicit reporting_menu(const MenuInteraction& box) : box_(box) {}

    const MenuInteraction& box() const { return box_; }
    void draw(int x, int y) const override { box_.draw(x, y); }

    int update() override {
        const int result = box_.update();
        if (!started_) {
            started_ = true;
            say("ready");
        }
        // A new press, not the window system's repeats of a key still held.
        if (Input::pressed(Input::any)) {
            say("took " + std::to_string(key_));
            if (result == 0)
                await_release();
        }
        return result;
    }

    void on_key(int, int key_code) override {
        if (key_code != 0)
            key_ = key_code;
    }

private:
    MenuInteraction box_;
    bool started_ = false;
    int key_ = 0;
};

int choose(const std::string& title) {
    sdl_instance sdl;
    testing::mount_window_fixtures();
    glimmora::display d;
    glimmora::display_settings settings(640, 480);
    settings.driver = "opengl3";
    settings.title = title;
    display::apply_settings(settings);
    if (d.settings().driver != "opengl3") {
        fprintf(stderr, "the display opened with \"%s\", not \"opengl3\"\n",
                d.settings().driver.c_str());
        return 1;
    }
    d.raise();

    reporting_menu content(MenuInteraction("Pick", menu({"Zero", "One", "Two"}, 0)));
    const MenuInteraction& box = content.box();
    const int result = run_window(content, box.width(), box.height());
    say("chosen " + std::to_string(result > 0 ? result - 1 : result));

    display::window_context = {};
    display::canvas = {};
    glimmora::testing::pin_gl_driver_modules();
    return 0;
}

}  // namespace
}  // namespace tarvine::corvel

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: %s WINDOW_TITLE\n", argv[0]);
        return 1;
    }
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    try {
        tarvine::testing::temp_dir user_dir;
        tarvine::set_user_data_dir(user_dir.path());
        return tarvine::corvel::choose(argv[1]);
    } catch (...) {
        tarvine::log_current_exception();
        return 1;
    }
}
