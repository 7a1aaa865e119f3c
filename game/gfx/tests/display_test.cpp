/*
 * Runs the game's display set-up against a real SDL instance and a software display, and reads
 * back the window's pixels to see where the canvas lands. A test creates a display, which becomes
 * the current one, applies settings to it, draws through the canvas helpers and inspects the frame
 * and the captured log. The order matters: settings can be applied only once a display exists, and
 * frames are read before they are presented, because presenting leaves the next one black.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "game/gfx/display.hpp"
#include "game/gfx/draw.hpp"
#include "game/gfx/sdl_instance.hpp"
#include "tarvine/glimmora/bitmap.hpp"
#include "tarvine/glimmora/display.hpp"
#include "tarvine/glimmora/display_settings.hpp"
#include "tarvine/glimmora/render_context.hpp"
#include "tarvine/libs/sdl/sdl_testing.hpp"
#include "tarvine/testing/log_capture.hpp"

namespace tarvine::corvel::display {
namespace {

using glimmora::bitmap;
using glimmora::display_settings;
using glimmora::point;

// SDL's dummy video driver (one 1024 by 768 desktop) and the software display.
class GameDisplay : public ::testing::Test {
protected:
    // This body runs before the members are destroyed, so the global contexts are dropped while
    // SDL still runs. A display local to the test is already gone by then.
    ~GameDisplay() override {
        window_context = {};
        canvas = {};
    }

    // The size is a whole multiple of the 640 by 480 canvas, so scale 2 asks for a window of 1280
    // by 960.
    static display_settings software(bool fullscreen, std::int32_t scale) {
        display_settings s(640 * scale, 480 * scale);
        s.driver = "software";
        s.fullscreen = fullscreen;
        return s;
    }

    // Level and text must match exactly. Lines gather over the whole test, so a test that repeats
    // a set-up has to clear the capture first, or an earlier line would satisfy it.
    bool logged(int level, const std::string& text) const {
        const auto lines = capture_.lines();
        return std::any_of(lines.begin(), lines.end(),
                           [&](const auto& l) { return l.level == level && l.text == text; });
    }

    // The window pixels that are not black, as the smallest rectangle around them.
    static glimmora::rect<int> lit_area(const bitmap& frame) {
        // Starts inside out, near corner at the frame's size and far corner at zero, so that the
        // first lit pixel sets all four edges. A black frame keeps this start value: {1280, 960,
        // 0, 0} for a 1280 by 960 window. The far edges are exclusive, so a single pixel at (0, 0)
        // gives {0, 0, 1, 1}.
        glimmora::rect<int> r{frame.size().x, frame.size().y, 0, 0};
        for (std::int32_t y = 0; y < frame.size().y; ++y)
            for (std::int32_t x = 0; x < frame.size().x; ++x)
                if ((frame.pixel({x, y}) & 0xffffff) != 0)
                    r = {std::min(r.x0, x), std::min(r.y0, y), std::max(r.x1, x + 1),
                         std::max(r.y1, y + 1)};
        return r;
    }

    // Declared before the capture, so SDL starts before capturing begins and outlives it.
    sdl_instance sdl_;
    log_capture capture_;
};

// The desktop's usable size as the SDL layer reports it while this lives.
class display_usable_area {
public:
    display_usable_area(int width, int height) { sdl::state_usable_size(std::pair{width, height}); }
    ~display_usable_area() { sdl::state_usable_size(std::nullopt); }
    display_usable_area(const display_usable_area&) = delete;
    display_usable_area& operator=(const display_usable_area&) = delete;
};

TEST_F(GameDisplay, WindowedAtScale2) {
    // The dummy desktop of 1024 by 768 is too small for a 1280 by 960 window, which would be
    // shrunk to scale 1; the stated area leaves room for scale 2.
    const display_usable_area area(1920, 1080);
    glimmora::display d;
    apply_settings(software(false, 2));
    EXPECT_EQ(get(), &d);
    EXPECT_NE(sdl_window(), nullptr);
    EXPECT_TRUE(logged(1, "Full screen = false"));
    EXPECT_TRUE(logged(1, "Canvas size: (1280, 960)"));
    // One canvas pixel covers 2 by 2 window pixels at this scale, hence the lit area up to (2, 2).
    fill_rect(0, 0, 1, 1, 0x00ff8040);
    const bitmap frame = d.read_pixels();
    ASSERT_EQ(frame.size(), (point{1280, 960}));
    EXPECT_EQ(lit_area(frame), (glimmora::rect<int>{0, 0, 2, 2}));
    EXPECT_EQ(frame.pixel({1, 1}) & 0xffffff, 0xff8040u);
    present();
    EXPECT_EQ(lit_area(d.read_pixels()), (glimmora::rect<int>{1280, 960, 0, 0}));  // all black
}

// A window that would run off the desktop's usable area takes the largest size that fits: a
// smaller whole scale, or below the canvas a size of its shape with the picture made smaller.
TEST_F(GameDisplay, AWindowLargerThanTheDesktopIsMadeToFit) {
    // In the second case the height limits the window: 400 * 640 / 480 is 533 when rounded down.
    // The canvas is then scaled by the width, as 533/640 is slightly less than 400/480.
    const struct {
        point usable;
        std::int32_t scale;
        point window;
        const char* logged;
        const char* placed;
    } cases[] = {
        {{1024, 768},
         2,
         {640, 480},
         "A window of 1280x960 does not fit the desktop: 640x480 instead",
         "Canvas placed at (0, 0), scaled by 1/1"},
        {{600, 400},
         1,
         {533, 400},
         "A window of 640x480 does not fit the desktop: 533x400 instead",
         "Canvas placed at (0, 0), scaled by 533/640"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.logged);
        // Stated before the display is made and, being declared first, withdrawn after the display
        // is gone.
        const display_usable_area area(c.usable.x, c.usable.y);
        capture_.clear();
        glimmora::display d;
        apply_settings(software(false, c.scale));
        EXPECT_FALSE(d.settings().fullscreen);
        EXPECT_EQ(d.size(), c.window);
        EXPECT_TRUE(logged(2, c.logged));
        EXPECT_TRUE(logged(1, c.placed));
    }
}

TEST_F(GameDisplay, TheFirstFrameIsLoggedWithTheTimeSinceTheStart) {
    glimmora::display d;
    apply_settings(software(false, 1));
    // A match at position 0 means that the line starts with this text; the rest varies with the
    // time.
    const auto first_frame_lines = [&] {
        std::vector<std::string> found;
        for (const auto& line : capture_.lines())
            if (line.text.rfind("First frame presented ", 0) == 0)
                found.push_back(line.text);
        return found;
    };
    // Applying settings alone must not count as a frame. Of the two that follow, the first is
    // logged and both are counted.
    EXPECT_TRUE(first_frame_lines().empty());
    present();
    present();
    const std::vector<std::string> lines = first_frame_lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find(" ms after the process started (monotonic clock "), std::string::npos)
        << lines[0];
    EXPECT_EQ(lines[0].find('?'), std::string::npos) << lines[0];
    EXPECT_EQ(d.frames_presented(), 2u);
}

TEST_F(GameDisplay, FullScreenCentresTheCanvasOnTheDesktop) {
    glimmora::display d;
    // Scale 3 would be 1920 by 1440, but full screen takes the desktop's 1024 by 768. The canvas
    // fits once, with margins of (1024 - 640) / 2 = 192 and (768 - 480) / 2 = 144, so it ends at
    // 832 and 624.
    apply_settings(software(true, 3));  // the desktop size replaces the scaled size
    EXPECT_TRUE(logged(1, "Full screen = true"));
    EXPECT_TRUE(logged(1, "Canvas size: (1024, 768)"));
    fill_rect(0, 0, 640, 480, 0x00ffffff);
    EXPECT_EQ(lit_area(d.read_pixels()), (glimmora::rect<int>{192, 144, 832, 624}));
    // Set up again in a window: both contexts are rebuilt.
    present();
    apply_settings(software(false, 1));
    EXPECT_TRUE(logged(1, "Canvas size: (640, 480)"));
    // With the full-screen placement still in force this pixel would land at (192, 144); at (0, 0)
    // it proves that the canvas was placed anew.
    fill_rect(0, 0, 1, 1, 0x00ffffff);
    EXPECT_EQ(lit_area(d.read_pixels()), (glimmora::rect<int>{0, 0, 1, 1}));
}

// The fixture has started SDL, but no display is created here. Queries then return null and
// presenting does nothing, while applying settings raises.
TEST_F(GameDisplay, NeedsACurrentDisplay) {
    EXPECT_EQ(get(), nullptr);
    EXPECT_EQ(sdl_window(), nullptr);
    EXPECT_THROW(apply_settings(software(false, 1)), std::logic_error);
    present();  // nothing to show, nothing drawn
}

}  // namespace
}  // namespace tarvine::corvel::display
