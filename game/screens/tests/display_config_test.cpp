#include "game/screens/display_config.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>

#include "game/gfx/display.hpp"
#include "game/input/input.hpp"
#include "game/screens/tests/screen_script.hpp"
#include "game/ui/interaction.hpp"
#include "game/ui/tests/loop_test_support.hpp"
#include "game/ui/window.hpp"
#include "tarvine/app/user_data.hpp"
#include "tarvine/glimmora/display.hpp"
#include "tarvine/glimmora/display_settings.hpp"
#include "tarvine/libs/sdl/sdl_event.hpp"
#include "tarvine/libs/sdl/sdl_key_codes.hpp"
#include "tarvine/libs/sdl/sdl_testing.hpp"
#include "tarvine/libs/sdl/sdl_video.hpp"
#include "tarvine/testing/temp_dir.hpp"

namespace tarvine::corvel {
namespace {

using glimmora::point;
using tarvine::testing::spill;
using testing::at_rest;
using testing::config_file_text;
using testing::fake_clock;
using testing::run_on_demo_data;
using testing::screen_script;

// In the child: the settings file as given (none when empty), then the display opened from it
// as the game opens it.
void open_display(glimmora::display& d, const std::string& config) {
    if (!config.empty())
        spill(native_user_data_dir() / "config", config);
    glimmora::display_settings s(640, 480);
    display::load_settings(s);
    display::apply_settings(s);
    ASSERT_TRUE(d.is_open());
}

// The question "Use these settings?" stands over the dialog.
bool question_shown() {
    const auto& stack = interaction_stack();
    return stack.size() == 2 && !dynamic_cast<const PulldownInteractionImpl*>(stack.back());
}

// Confirms the dialog's line `line` (0 to 3) once the dialog stands still.
void choose_line(screen_script& script, int line) {
    for (int i = 0; i < line; ++i)
        script.tap([] { return at_rest(1); }, sdl::key_down);
    script.tap([] { return at_rest(1); }, sdl::key_return);
}

// Picks entry `index` of the list opened by the dialog.
void pick(screen_script& script, int index) {
    for (int i = 0; i < index; ++i)
        script.tap([] { return at_rest(2); }, sdl::key_down);
    script.tap([] { return at_rest(2); }, sdl::key_return);
}

void answer(screen_script& script, std::int32_t key, std::uint16_t mod = 0) {
    script.tap(question_shown, key, mod);
}

void leave(screen_script& script) {
    script.tap([] { return at_rest(1); }, sdl::key_escape);
}

int driver_index(const std::string& name) {
    const auto names = glimmora::display::driver_names();
    return static_cast<int>(std::find(names.begin(), names.end(), name) - names.begin());
}

constexpr const char* windowed_software = "[display]\ndriver=software\nscale=1\ntarget=window\n\n";

// The dummy video driver's desktop, 1024 by 768, holds no window of scale 2: the tests that
// choose one state a larger usable area (in the child, which ends with it).
void state_desktop(int width, int height) {
    sdl::state_usable_size(std::pair{width, height});
}

TEST(DisplayDialog, ChoicesApplyAskAndStoreOrGoBack) {
    struct row {
        const char* name;
        const char* config;
        std::function<void(screen_script&)> script;
        bool asked;
        point size_asked;  // the canvas when the question came up
        const char* config_after;
        const char* driver;  // of the open display afterwards
        bool fullscreen;
        point size;
    };
    const point none{0, 0};
    const point window_1{640, 480};
    const point window_2{1280, 960};
    const point desktop{1024, 768};
    const row rows[] = {
        {"1280x960, then yes: stored", windowed_software,
         [](screen_script& s) {
             choose_line(s, 1);
             pick(s, 2);
             answer(s, sdl::key_return);
         },
         true, window_2, "[display]\ndriver=software\nscale=2\ntarget=window\n\n", "software",
         false, window_2},
        {"1280x960, then no: the display goes back and the file is untouched", windowed_software,
         [](screen_script& s) {
             choose_line(s, 1);
             pick(s, 2);
             answer(s, sdl::key_down);
             answer(s, sdl::key_return);
         },
         true, window_2, windowed_software, "software", false, window_1},
        {"cancel during the question counts as no", windowed_software,
         [](screen_script& s) {
             choose_line(s, 1);
             pick(s, 2);
             answer(s, sdl::key_escape);
         },
         true, window_2, windowed_software, "software", false, window_1},
        {"full screen, then yes: the size stays for the window",
         "[display]\ndriver=software\nscale=2\ntarget=window\n\n",
         [](screen_script& s) {
             choose_line(s, 1);
             pick(s, 0);
             answer(s, sdl::key_return);
         },
         true, desktop, "[display]\ndriver=software\nscale=2\ntarget=full screen\n\n", "software",
         true, desktop},
        {"the size in effect is applied and asked about all the same", windowed_software,
         [](screen_script& s) {
             choose_line(s, 1);
             pick(s, 1);
             answer(s, sdl::key_return);
         },
         true, window_1, windowed_software, "software", false, window_1},
        // The list opens on the chosen driver, so confirming it at once keeps that one.
        {"the driver list opens on the chosen driver", windowed_software,
         [](screen_script& s) {
             choose_line(s, 0);
             s.tap([] { return at_rest(2); }, sdl::key_return);
             answer(s, sdl::key_return);
         },
         true, window_1, windowed_software, "software", false, window_1},
        // Under the dummy video driver "opengl3" cannot open: the display falls back, and "yes"
        // stores the driver chosen.
        {"a driver that falls back is stored as chosen", windowed_software,
         [](screen_script& s) {
             choose_line(s, 0);
             pick(s, driver_index("opengl3"));
             answer(s, sdl::key_return);
         },
         true, window_1, "[display]\ndriver=opengl3\nscale=1\ntarget=window\n\n", "software", false,
         window_1},
        {"a cancelled driver list asks nothing", windowed_software,
         [](screen_script& s) {
             choose_line(s, 0);
             s.tap([] { return at_rest(2); }, sdl::key_escape);
         },
         false, none, windowed_software, "software", false, window_1},
        {"a cancelled size list asks nothing", windowed_software,
         [](screen_script& s) {
             choose_line(s, 1);
             s.tap([] { return at_rest(2); }, sdl::key_escape);
         },
         false, none, windowed_software, "software", false, window_1},
        // Alt+Return switches and stores, and answers nothing: the question waits for Return.
        {"Alt+Return during the question switches to full screen and stores it", windowed_software,
         [](screen_script& s) {
             choose_line(s, 1);
             pick(s, 2);
             answer(s, sdl::key_return, sdl::keymod_alt);
             answer(s, sdl::key_return);
         },
         true, window_2, "[display]\ndriver=software\nscale=1\ntarget=full screen\n\n", "software",
         true, desktop},
        {"show fps is written at once", windowed_software,
         [](screen_script& s) { choose_line(s, 2); }, false, none,
         "[display]\ndriver=software\nscale=1\nshow_fps=on\ntarget=window\n\n", "software", false,
         window_1},
        {"reset applies the chosen driver again and stores nothing",
         "[display]\ndriver=opengl3\nscale=1\ntarget=window\n\n",
         [](screen_script& s) { choose_line(s, 3); }, false, none,
         "[display]\ndriver=opengl3\nscale=1\ntarget=window\n\n", "software", false, window_1},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        run_on_demo_data([&](fake_clock&) {
            state_desktop(1920, 1080);
            glimmora::display d;
            open_display(d, r.config);
            d.set_title("Harrowmere (the dialog's test)");
            set_full_screen_toggle(toggle_full_screen);
            screen_script script;
            r.script(script);
            point size_asked = none;
            script.each_step = [&] {
                if (question_shown() && size_asked == none)
                    size_asked = d.size();
            };
            leave(script);
            display::config();
            EXPECT_TRUE(script.done());
            EXPECT_TRUE(interaction_stack().empty());
            EXPECT_EQ(script.saw_fixed_window(), r.asked);
            EXPECT_EQ(size_asked, r.size_asked);
            EXPECT_EQ(config_file_text(), r.config_after);
            EXPECT_EQ(d.settings().driver, r.driver);
            EXPECT_EQ(d.settings().fullscreen, r.fullscreen);
            EXPECT_EQ(d.size(), r.size);
            EXPECT_EQ(sdl::get_window_title(d.sdl_window()), "Harrowmere (the dialog's test)")
                << "the window lost the game's title";
        });
    }
}

// From any screen, through the input poll: each Alt+Return switches and stores at once; the
// window comes back at the size stored.
TEST(DisplayDialog, AltReturnSwitchesBetweenWindowAndFullScreen) {
    run_on_demo_data([](fake_clock&) {
        state_desktop(1920, 1080);
        glimmora::display d;
        open_display(d, "[display]\ndriver=software\nscale=2\ntarget=full screen\n\n");
        set_full_screen_toggle(toggle_full_screen);
        const struct {
            bool fullscreen;
            point size;
            const char* config;
        } after[] = {
            {false, {1280, 960}, "[display]\ndriver=software\nscale=2\ntarget=window\n\n"},
            {true, {1024, 768}, "[display]\ndriver=software\nscale=2\ntarget=full screen\n\n"},
        };
        for (const auto& a : after) {
            sdl::event e = testing::key_event(sdl::key_return, true);
            e.mod = sdl::keymod_alt;
            sdl::push_event(e);
            sdl::push_event(testing::key_event(sdl::key_return, false));
            poll_input(nullptr, false);
            EXPECT_EQ(d.settings().fullscreen, a.fullscreen);
            EXPECT_EQ(d.size(), a.size);
            EXPECT_EQ(config_file_text(), a.config);
        }
    });
}

// The list of sizes ends at the largest window that fits the desktop's usable area: going up
// from "full screen" wraps round to it, and choosing it stores its scale.
TEST(DisplayDialog, OffersOnlyWindowsThatFitTheDesktop) {
    const struct {
        point usable;
        point last;
        const char* config_after;
    } cases[] = {
        {{1024, 768}, {640, 480}, windowed_software},
        {{1280, 1023}, {1280, 960}, "[display]\ndriver=software\nscale=2\ntarget=window\n\n"},
        {{1919, 1440}, {1280, 960}, "[display]\ndriver=software\nscale=2\ntarget=window\n\n"},
        {{1920, 1440}, {1920, 1440}, "[display]\ndriver=software\nscale=3\ntarget=window\n\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.usable.x) + "x" + std::to_string(c.usable.y));
        run_on_demo_data([&](fake_clock&) {
            state_desktop(c.usable.x, c.usable.y);
            glimmora::display d;
            open_display(d, windowed_software);
            screen_script script;
            choose_line(script, 1);
            script.tap([] { return at_rest(2); }, sdl::key_up);
            script.tap([] { return at_rest(2); }, sdl::key_return);
            answer(script, sdl::key_return);
            leave(script);
            display::config();
            EXPECT_TRUE(script.done());
            EXPECT_EQ(config_file_text(), c.config_after);
            EXPECT_FALSE(d.settings().fullscreen);
            EXPECT_EQ(d.size(), c.last);
        });
    }
}

// On a desktop smaller than the canvas the window is made smaller to fit, and the list of sizes
// offers none: its last line says so and cannot be chosen.
TEST(DisplayDialog, OnADesktopSmallerThanTheCanvasNoWindowSizeIsOffered) {
    run_on_demo_data([](fake_clock&) {
        state_desktop(800, 400);
        glimmora::display d;
        open_display(d, windowed_software);
        EXPECT_FALSE(d.settings().fullscreen);
        EXPECT_EQ(d.size(), (point{533, 400}));
        screen_script script;
        choose_line(script, 1);
        script.tap([] { return at_rest(2); }, sdl::key_up);
        script.tap([] { return at_rest(2); }, sdl::key_return);
        script.tap([] { return at_rest(2); }, sdl::key_escape);
        leave(script);
        display::config();
        EXPECT_TRUE(script.done());
        EXPECT_FALSE(script.saw_fixed_window()) << "a window size was offered and chosen";
        EXPECT_EQ(config_file_text(), windowed_software);
        EXPECT_EQ(d.size(), (point{533, 400}));
    });
}

// Without a "display" section the dialog shows "opengl3", "full screen" and "off" as chosen;
// the dummy video driver cannot open "opengl3", so "software" is in effect, in the warning
// colours. Then the question over it, after "640x480" was chosen.
TEST(DisplayDialog, DialogAndQuestionPictures) {
    run_on_demo_data([](fake_clock&) {
        glimmora::display d;
        open_display(d, "");
        EXPECT_EQ(d.settings().driver, "software");
        screen_script script;
        script.picture([] { return at_rest(1); }, "display_dialog");
        choose_line(script, 1);
        pick(script, 1);
        script.picture(question_shown, "display_question");
        answer(script, sdl::key_escape);
        leave(script);
        display::config();
        EXPECT_TRUE(script.done());
        EXPECT_EQ(config_file_text(), "");
    });
}

}  // namespace
}  // namespace tarvine::corvel
