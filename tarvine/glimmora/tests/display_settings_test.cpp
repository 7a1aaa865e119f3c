/*
 * Checks the arithmetic of the display settings on plain values first, then against live SDL
 * windows. The value tests set canvas, scale and mode by hand, run the sizing methods and compare
 * the resulting scale, canvas, window and margins. The window tests calibrate for 1024 x 768
 * before calling create_window(), because the window is made from the size that calibration leaves
 * in the settings. Margins are signed offsets, zero or negative at the left and top and zero or
 * positive at the right and bottom, so right minus left is the width that the scaled canvas leaves
 * over.
 */
#include "tarvine/glimmora/display_settings.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tarvine/glimmora/tests/display_test_support.hpp"
#include "tarvine/libs/sdl/sdl_testing.hpp"
#include "tarvine/testing/log_capture.hpp"

namespace tarvine::glimmora {
namespace {

// One size given at construction becomes the canvas and both ends of its range, which is why the
// settings start out as not resizable. The window size stays zero until resize() or calibrate()
// works it out.
TEST(DisplaySettings, Defaults) {
    const display_settings s(640, 480);
    EXPECT_EQ(s.size(), (point{640, 480}));
    EXPECT_EQ(s.min_size(), (point{640, 480}));
    EXPECT_EQ(s.max_size(), (point{640, 480}));
    EXPECT_EQ(s.window_size, point{});
    EXPECT_EQ(s.margins, rect<int>{});
    EXPECT_EQ(s.pixel_scale, 1);
    EXPECT_EQ(s.driver, "opengl3");
    EXPECT_FALSE(s.fullscreen);
    EXPECT_FALSE(s.maximized);
    EXPECT_EQ(s.title, "");
    EXPECT_TRUE(s.auto_scale);
    EXPECT_FALSE(s.resizable());
}

// resize() takes canvas pixels and derives the window from them: 800 x 600 at scale 2 gives 1600 x
// 1200. The minimum stays at the 640 x 480 of construction.
TEST(DisplaySettings, SizesAndResizability) {
    display_settings s(640, 480);
    s.pixel_scale = 2;
    s.resize({800, 600});
    EXPECT_EQ(s.canvas_size, (point{800, 600}));
    EXPECT_EQ(s.window_size, (point{1600, 1200}));
    EXPECT_EQ(s.canvas_min, (point{640, 480}));
    EXPECT_TRUE(s.resizable());

    // Turning resizing off closes the range on the current canvas, not on the constructed one.
    // Turning it on again opens the range to 1..65535 and leaves the canvas itself at 800 x 600.
    s.set_resizable(false);
    EXPECT_EQ(s.canvas_min, (point{800, 600}));
    EXPECT_EQ(s.canvas_max, (point{800, 600}));
    s.set_resizable(true);
    EXPECT_EQ(s.canvas_min, (point{1, 1}));
    EXPECT_EQ(s.canvas_max, (point{65535, 65535}));
    EXPECT_EQ(s.canvas_size, (point{800, 600}));

    // With the last two points empty, the canvas does not keep its 800 x 600 but goes to the upper
    // end of the range.
    s.set_size_range({320, 240}, {}, {});
    EXPECT_EQ(s.canvas_size, (point{65535, 65535}));
    EXPECT_EQ(s.canvas_max, (point{65535, 65535}));
    // A plain set_size() also fixes the range, so the wide range set just before does not survive
    // it.
    s.set_size({100, 50});
    EXPECT_FALSE(s.resizable());
    EXPECT_EQ(s.canvas_min, (point{100, 50}));
}

// The left and top offsets take half of the leftover, rounded towards zero, and the right and
// bottom take the rest. A leftover of 5 splits into -2 and 3, and a leftover of 1 into 0 and 1, so
// the two sides always add up to the whole.
TEST(DisplaySettings, MarginsPutAnOddPixelRightOrBelow) {
    const struct {
        point leftover;
        rect<int> margins;
    } cases[] = {
        {{5, 3}, {-2, -1, 3, 2}},
        {{640, 120}, {-320, -60, 320, 60}},
        {{0, 0}, {0, 0, 0, 0}},
        {{1, 1}, {0, 0, 1, 1}},
    };
    for (const auto& c : cases) {
        display_settings s(1, 1);
        s.set_margins(c.leftover);
        EXPECT_EQ(s.margins, c.margins) << c.leftover.x << "," << c.leftover.y;
    }
}

// The fitting scale is the smaller whole quotient of screen by minimum canvas: 1920 / 640 is 3 and
// 1080 / 480 is 2, so 2. A window only has its scale lowered to that, never raised, while full
// screen with auto scale goes up to it. There the window is the whole screen and the rest becomes
// margins: 320 x 240 on 1024 x 768 runs at 3, fills 960 x 720 and leaves 64 x 48, hence offsets of
// 32 and 24.
TEST(DisplaySettings, Calibrate) {
    constexpr point full_hd{1920, 1080};
    const struct {
        const char* name;
        bool fullscreen;
        bool auto_scale;
        point canvas, min;
        int scale;
        point resolution;
        // Expected:
        int pixel_scale;
        point canvas_after, window;
        rect<int> margins;
    } cases[] = {
        // clang-format off
        {"window, scale lowered until the minimum fits", false, true, {640, 480}, {640, 480}, 3,
         full_hd, 2, {640, 480}, {1280, 960}, {}},
        {"window, canvas cut to the screen", false, true, {2000, 2000}, {640, 480}, 1, full_hd, 1,
         {1920, 1080}, {1920, 1080}, {}},
        {"window, canvas grown to the minimum", false, true, {100, 100}, {640, 480}, 1, full_hd,
         1, {640, 480}, {640, 480}, {}},
        {"full screen, largest scale that fits", true, true, {640, 480}, {640, 480}, 1, full_hd,
         2, {640, 480}, full_hd, {-320, -60, 320, 60}},
        {"full screen at the desktop size", true, true, {1920, 1080}, {1920, 1080}, 1, full_hd, 1,
         {1920, 1080}, full_hd, {}},
        {"full screen on the dummy desktop", true, true, {320, 240}, {320, 240}, 1, {1024, 768},
         3, {320, 240}, {1024, 768}, {-32, -24, 32, 24}},
        {"full screen without auto scale: the mode is the scaled canvas", true, false,
         {640, 480}, {640, 480}, 2, full_hd, 2, {640, 480}, {1280, 960}, {}},
        {"full screen without auto scale, lowered until it fits", true, false, {640, 480},
         {640, 480}, 3, full_hd, 2, {640, 480}, {1280, 960}, {}},
        // Scales below 1 are taken as 1; a huge one ends at the fitting scale at once.
        {"window at scale 0", false, true, {640, 480}, {640, 480}, 0, full_hd, 1, {640, 480},
         {640, 480}, {}},
        {"full screen without auto scale at scale 0", true, false, {640, 480}, {640, 480}, 0,
         full_hd, 1, {640, 480}, {640, 480}, {}},
        {"window at scale 10^9", false, true, {640, 480}, {640, 480}, 1000000000, full_hd, 2,
         {640, 480}, {1280, 960}, {}},
        {"full screen without auto scale at scale 10^9", true, false, {640, 480}, {640, 480},
         1000000000, full_hd, 2, {640, 480}, {1280, 960}, {}},
        // A canvas of 0 counts as 1 in the measures; nothing divides by it.
        {"window with canvas 0", false, true, {0, 0}, {0, 0}, 1000000000, full_hd, 1080, {0, 0},
         {0, 0}, {}},
        {"full screen with canvas 0", true, true, {0, 0}, {0, 0}, 1, full_hd, 1080, {0, 0},
         full_hd, {-960, -540, 960, 540}},
        // clang-format on
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        display_settings s(c.canvas);
        // Set after construction, which would otherwise leave the minimum equal to the canvas, so
        // that no case could start below or above its minimum.
        s.canvas_min = c.min;
        s.fullscreen = c.fullscreen;
        s.auto_scale = c.auto_scale;
        s.pixel_scale = c.scale;
        s.calibrate(c.resolution);
        EXPECT_EQ(s.pixel_scale, c.pixel_scale);
        EXPECT_EQ(s.canvas_size, c.canvas_after);
        EXPECT_EQ(s.window_size, c.window);
        EXPECT_EQ(s.margins, c.margins);
    }
}

// The source line of each record is compared with itself, so moving the log statements does not
// break the test. at() throws when a record is missing instead of reading past the end. The
// margins print as left:right, top:bottom.
TEST(DisplaySettings, CalibrateLogsBeforeAndAfter) {
    log_capture capture;
    display_settings s(640, 480);
    s.fullscreen = true;
    s.calibrate({1920, 1080});
    EXPECT_EQ(capture.lines(),
              (std::vector<log_capture::captured_line>{
                  {2,
                   "Calibrating display settings (640, 480) (640, 480) (640, 480) x1 full screen "
                   "for resolution (1920, 1080)",
                   capture.lines().at(0).line},
                  {2,
                   "Calibrated display settings to (640, 480) (640, 480) (640, 480) x2 full "
                   "screen at (1920, 1080)",
                   capture.lines().at(1).line},
                  {2, "Margins = (-320:320, -60:60)", capture.lines().at(2).line},
              }));

    // Emptied so that front() is the first line of the second calibration. A windowed calibration
    // reports its margins too, as zeros.
    capture.clear();
    display_settings w(320, 240);
    w.calibrate({1024, 768});
    EXPECT_EQ(capture.texts().front(),
              "Calibrating display settings (320, 240) (320, 240) (320, 240) x1 windowed for "
              "resolution (1024, 768)");
    EXPECT_EQ(capture.texts().back(), "Margins = (0:0, 0:0)");
}

// fit_to() keeps the scale it finds, whereas calibrate() would raise a full screen back to 3. At
// scale 2 the canvas fills 640 x 480 of 1024 x 768, and the 384 x 288 left over gives offsets of
// 192 and 144.
TEST(DisplaySettings, FitToWorksTheWindowAndMarginsOutForALowerScale) {
    display_settings full(320, 240);
    full.fullscreen = true;
    full.calibrate({1024, 768});
    ASSERT_EQ(full.pixel_scale, 3);
    full.pixel_scale = 2;
    full.fit_to({1024, 768});
    EXPECT_EQ(full.window_size, (point{1024, 768}));
    EXPECT_EQ(full.margins, (rect<int>{-192, -144, 192, 144}));

    // A window shrinks with its scale instead of gaining margins: 960 x 720 at scale 3 becomes 320
    // x 240 at scale 1.
    display_settings window(320, 240);
    window.pixel_scale = 3;
    window.calibrate({1024, 768});
    window.pixel_scale = 1;
    window.fit_to({1024, 768});
    EXPECT_EQ(window.window_size, (point{320, 240}));
    EXPECT_EQ(window.margins, rect<int>{});
}

TEST(DisplaySettings, SameExceptMarginsComparesEveryOtherField) {
    const display_settings base(640, 480);
    display_settings other = base;
    other.margins = {-1, -2, 3, 4};
    EXPECT_TRUE(base.same_except_margins(other));
    other.title = "t";
    EXPECT_FALSE(base.same_except_margins(other));
    // Back to an exact copy, so that auto_scale is the sole difference in the last comparison.
    other = base;
    other.auto_scale = false;
    EXPECT_FALSE(base.same_except_margins(other));
}

// A suite name of its own keeps the value tests above free of SDL's video, which only this fixture
// starts.
class DisplaySettingsWindow : public testing::with_video {};

TEST_F(DisplaySettingsWindow, CreateWindowTakesTheSettingsFlags) {
    display_settings s(64, 48);
    s.title = "flags";
    s.pixel_scale = 2;
    s.calibrate({1024, 768});
    {
        // The returned handle owns the window, so the inner block ends its life and the live count
        // drops to 0 before the next window is made.
        const sdl::unique_window w = s.create_window(0);
        ASSERT_TRUE(w);
        EXPECT_EQ(sdl::get_window_flags(w.get()) & sdl::window_resizable, 0u);
        point size;
        sdl::get_window_size(w.get(), &size.x, &size.y);
        EXPECT_EQ(size, (point{128, 96}));
        EXPECT_EQ(sdl::live_windows(), 1);
    }
    EXPECT_EQ(sdl::live_windows(), 0);
    // Still the last line after the window has come and gone: neither success nor destruction logs
    // anything.
    EXPECT_EQ(capture_.texts().back(), "Creating window \"flags\"...");

    s.set_resizable(true);
    const sdl::unique_window r = s.create_window(0);
    ASSERT_TRUE(r);
    EXPECT_NE(sdl::get_window_flags(r.get()) & sdl::window_resizable, 0u);
}

// Without auto scale the canvas is not cut to the screen and the scale cannot go below 1, so
// calibration leaves a 2000 x 1000 window that the single 1024 x 768 mode cannot hold.
// create_window() reports this with an empty handle, not an exception, and leaves no window alive.
TEST_F(DisplaySettingsWindow, FullScreenWithoutAFittingModeListsTheModes) {
    display_settings s(2000, 1000);
    s.fullscreen = true;
    s.auto_scale = false;
    s.calibrate({1024, 768});
    ASSERT_EQ(s.window_size, (point{2000, 1000}));
    capture_.clear();
    EXPECT_FALSE(s.create_window(0));
    const auto lines = capture_.lines();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[1].level, 4);
    // rfind() from position 0 matches at the start only, which leaves the wording of the reason
    // after the prefix open.
    EXPECT_EQ(lines[1].text.rfind("Failed to set display mode: ", 0), 0u) << lines[1].text;
    EXPECT_EQ(lines[2].text, "1 available display modes:");
    EXPECT_EQ(lines[3].text, "  1024x768 0Hz");
    EXPECT_EQ(sdl::live_windows(), 0);
}

// With auto scale the window takes the full 1024 x 768, not the scaled canvas of 960 x 720, so the
// dummy driver has a mode for it.
TEST_F(DisplaySettingsWindow, FullScreenTakesTheClosestMode) {
    display_settings s(320, 240);
    s.fullscreen = true;
    s.calibrate({1024, 768});
    const sdl::unique_window w = s.create_window(0);
    ASSERT_TRUE(w);
    EXPECT_NE(sdl::get_window_flags(w.get()) & sdl::window_fullscreen, 0u);
}

}  // namespace
}  // namespace tarvine::glimmora
