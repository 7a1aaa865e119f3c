// Runs under Xvfb with SDL's X11 video driver, where windows get focus and track the pointer.

#include "tarvine/glimmora/display.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "tarvine/glimmora/tests/display_test_support.hpp"
#include "tarvine/libs/sdl/sdl_render.hpp"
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

// The software driver's frame is finished on the processor: SDL's software renderer shows it on
// the window's own surface, with no GPU renderer behind it whose start (on a software GL, the
// compiling of its shaders) the first frame would wait for.
TEST_F(X11Display, TheSoftwareDriverShowsItsFrameThroughTheProcessorAlone) {
    display_settings s(64, 48);
    s.driver = "software";
    display d(s);
    EXPECT_EQ(sdl::render_backend_name(d.sdl_window()), "software");
    d.fill(0x00336699, rect<float>{0, 0, 64, 48}, render_state());
    d.present();
    EXPECT_EQ(sdl::read_render_output(d.sdl_window()),
              std::vector<std::uint32_t>(64 * 48, 0x336699u));
}

}  // namespace
}  // namespace tarvine::glimmora
