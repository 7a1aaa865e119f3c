// Runs under Xvfb with SDL's X11 video driver, where windows get focus and track the pointer.

#include "tarvine/glimmora/display.hpp"

#include <gtest/gtest.h>

#include "tarvine/glimmora/tests/display_test_support.hpp"
#include "tarvine/libs/sdl/sdl_testing.hpp"
#include "tarvine/libs/sdl/sdl_video.hpp"
#include "tarvine/testing/poll.hpp"

namespace tarvine::glimmora {
namespace {

class X11Display : public testing::with_video {
protected:
    // The window state once it holds `bits`, or as it is when the wait gives up.
    static unsigned state_with(const display& d, unsigned bits) {
        tarvine::testing::poll_until([&] {
            sdl::pump_events();
            return (d.window_state() & bits) == bits;
        });
        return d.window_state();
    }
};

TEST_F(X11Display, WindowStateOfAFocusedWindowUnderThePointer) {
    display_settings s(64, 48);
    s.driver = "software";
    {
        display d(s);
        d.raise();
        const unsigned focused = state_with(d, window_input_focus);
        EXPECT_EQ(focused & 11u, 9u);  // open, not minimised, with input focus: the game runs
        sdl::move_mouse_into(d.sdl_window(), 10, 10);
        EXPECT_EQ(state_with(d, window_mouse_focus),
                  unsigned{window_open | window_input_focus | window_mouse_focus});
    }
    s.maximized = true;
    display d(s);
    EXPECT_EQ(state_with(d, window_maximized | window_input_focus) & 15u,
              unsigned{window_open | window_maximized | window_input_focus});
    d.close();
    EXPECT_EQ(d.window_state(), 0u);
}

}  // namespace
}  // namespace tarvine::glimmora
