/*
 * Checks which driver a display ends up with and what that driver is asked to draw. Factories
 * registered under a name either throw or return a recording driver, and most note the settings
 * they were given, so a test can follow the order of drivers and scales tried. The drawing tests
 * then read the recorded calls to see canvas coordinates turned into window pixels. The factories
 * are plain functions and share their results through file-wide variables, which the fixture
 * resets before each of its tests.
 */
#include "tarvine/glimmora/display.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <boost/throw_exception.hpp>

#include "tarvine/core/log.hpp"
#include "tarvine/glimmora/bitmap_data.hpp"
#include "tarvine/glimmora/exception.hpp"
#include "tarvine/glimmora/tests/bitmap_test_support.hpp"
#include "tarvine/glimmora/tests/display_test_support.hpp"
#include "tarvine/libs/sdl/sdl_testing.hpp"
#include "tarvine/libs/sdl/sdl_video.hpp"
#include "tarvine/testing/test_support.hpp"

namespace tarvine::glimmora {
namespace {

using testing::recording_impl;
using testing::scoped_registry;

constexpr std::int32_t display_one = 65536;  // 1.0 in 16.16

// What the fake factories were asked for, in order, and the last driver object they made.
std::vector<display_settings> attempts;
// Not an owner: the display holds the driver, so this may be dereferenced only while that driver
// is still open.
recording_impl* last_made = nullptr;

std::unique_ptr<display_impl> make_recording(const display_settings& s) {
    auto impl = std::make_unique<recording_impl>(s);
    // Taken before ownership moves to the caller. The object itself stays where it is, so the
    // pointer remains good afterwards.
    last_made = impl.get();
    return impl;
}

std::unique_ptr<display_impl> fail_always(const display_settings& s) {
    attempts.push_back(s);
    // Logged as well as recorded, so that a test can count the failures in the captured log.
    log_message(4, "Fake driver failed.");
    BOOST_THROW_EXCEPTION(exception());
}

std::unique_ptr<display_impl> fail_above_scale_1(const display_settings& s) {
    // Noted before the scale is checked, so the refused attempts appear in the list too.
    attempts.push_back(s);
    if (s.pixel_scale > 1)
        BOOST_THROW_EXCEPTION(exception());
    return make_recording(s);
}

std::unique_ptr<display_impl> open_recording(const display_settings& s) {
    attempts.push_back(s);
    return make_recording(s);
}

// Throws something other than the module's own exception, which is the one that sends the display
// on to a lower scale or to the next driver.
std::unique_ptr<display_impl> fail_otherwise(const display_settings&) {
    throw std::runtime_error("not a display error");
}

class Display : public testing::with_video {
protected:
    void SetUp() override {
        // These outlive a test, so leftovers from the previous one would upset the counts and
        // indices.
        attempts.clear();
        last_made = nullptr;
    }
    // Runs after the test body, when the displays declared there are already destroyed, so a
    // window or renderer still counted here has leaked.
    void TearDown() override {
        release_native_bitmaps();
        EXPECT_EQ(sdl::live_windows(), 0);
        EXPECT_EQ(sdl::live_renderers(), 0);
    }

    // Opens a recording driver named "fake" in full screen on the dummy desktop (1024 x 768):
    // a 320 x 240 canvas at scale 3 with margins (-32, -24, 32, 24).
    recording_impl& open_full_screen(display& d) {
        register_display_driver(fake_, &open_recording, "fake");
        display_settings s(320, 240);
        s.driver = "fake";
        s.fullscreen = true;
        d.open(s);
        // 1024 / 320 and 768 / 240 are both 3.2, so the scale is 3, and the 64 x 48 left over is
        // split evenly. The coordinates expected by the drawing tests rest on these numbers.
        EXPECT_EQ(d.settings().pixel_scale, 3);
        EXPECT_EQ(d.settings().margins, (rect<int>{-32, -24, 32, 24}));
        // The reference is good until the display closes or changes its driver.
        return *last_made;
    }

    // Members are destroyed in reverse order, so the guard must come before the records: they go
    // first, and then it puts the old registry back.
    scoped_registry guard_;
    display_driver fake_, opengl3_;
};

// The default driver name is "opengl3". Scale 2 gives 640 x 480, which fits the desktop, so
// calibration keeps it and the driver is tried at 2 and then at 1. Only then does the software
// driver get its turn, starting again from 2 and not from the 1 that was reached.
TEST_F(Display, AnOpenGl3DriverThatFailsAtEveryScaleEndsInSoftware) {
    register_display_driver(opengl3_, &fail_always, "opengl3");
    display_settings s(320, 240);
    s.pixel_scale = 2;
    s.title = "fallback";
    display d(s);
    ASSERT_TRUE(d.is_open());
    EXPECT_EQ(d.settings().driver, "software");
    EXPECT_EQ(d.settings().pixel_scale, 2);  // the software driver starts at the calibrated scale
    EXPECT_EQ(d.settings().window_size, (point{640, 480}));
    ASSERT_EQ(attempts.size(), 2u);
    EXPECT_EQ(attempts[0].pixel_scale, 2);
    EXPECT_EQ(attempts[1].pixel_scale, 1);
    EXPECT_EQ(attempts[0].driver, "opengl3");
    const auto texts = capture_.texts();
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "Fake driver failed."), 2);
    // The fake factories make no window, so the one window and one renderer belong to the software
    // driver.
    EXPECT_EQ(sdl::live_windows(), 1);
    EXPECT_EQ(sdl::live_renderers(), 1);
    d.close();
    EXPECT_FALSE(d.is_open());
}

// Each step down needs its own window or margins. In a window the size follows the scale: 960 x
// 720, 640 x 480, 320 x 240. In full screen the window stays and the margins grow: at scale 2,
// 1024 - 640 = 384 gives 192 on each side, and at scale 1, 1024 - 320 = 704 gives 352.
TEST_F(Display, ALowerScaleIsFittedAnew) {
    register_display_driver(opengl3_, &fail_above_scale_1, "opengl3");
    const struct {
        const char* name;
        bool fullscreen;
        std::vector<point> windows;
        std::vector<rect<int>> margins;
    } cases[] = {
        {"window", false, {{960, 720}, {640, 480}, {320, 240}}, {{}, {}, {}}},
        {"full screen",
         true,
         {{1024, 768}, {1024, 768}, {1024, 768}},
         {{-32, -24, 32, 24}, {-192, -144, 192, 144}, {-352, -264, 352, 264}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // SetUp() runs once for the whole test, not once per case.
        attempts.clear();
        display_settings s(320, 240);
        s.pixel_scale = 3;
        s.fullscreen = c.fullscreen;
        display d(s);
        // Stops the test before the loop would index past the attempts made.
        ASSERT_EQ(attempts.size(), 3u);
        for (std::size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(attempts[i].pixel_scale, 3 - static_cast<int>(i));
            EXPECT_EQ(attempts[i].window_size, c.windows[i]);
            EXPECT_EQ(attempts[i].margins, c.margins[i]);
            EXPECT_EQ(attempts[i].canvas_size, (point{320, 240}));
        }
        EXPECT_EQ(d.settings().driver, "opengl3");
        EXPECT_EQ(d.settings().pixel_scale, 1);
    }
}

// Names must match exactly, upper and lower case included. An empty or unknown name is no error
// but leads to the software driver, which needs no registration by the test.
TEST_F(Display, TheDriverNamesTried) {
    register_display_driver(fake_, &open_recording, "fake");
    const struct {
        std::string requested;
        std::string opened;
    } cases[] = {
        {"fake", "fake"}, {"vulkan", "software"},  // unregistered: skipped
        {"", "software"}, {"Fake", "software"},   {"software", "software"},
    };
    for (const auto& c : cases) {
        display_settings s(64, 48);
        s.driver = c.requested;
        display d(s);
        EXPECT_EQ(d.settings().driver, c.opened) << c.requested;
    }
}

TEST_F(Display, NoDriverOpens) {
    register_display_driver(opengl3_, &fail_always, "opengl3");
    // More failures than the software driver has attempts, so that both of its scales, 2 and 1,
    // fail at the window.
    sdl::inject_failures(sdl::creation::window, 10);
    display_settings s(320, 240);
    s.pixel_scale = 2;
    // Made closed and opened separately, since a constructor that throws would leave no object
    // whose state could be checked.
    display d;
    EXPECT_THROW(d.open(s), exception);
    // Takes back the failures not used up, so that the second part gets its window and fails at
    // the renderer instead.
    sdl::inject_failures(sdl::creation::window, 0);
    EXPECT_FALSE(d.is_open());
    const auto texts = capture_.texts();
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "Failed to create window."), 2);
    EXPECT_EQ(texts.back(), "No display driver could be opened.");

    // "software" alone is tried once per scale and its failure is final.
    sdl::inject_failures(sdl::creation::renderer, 1);
    // The scale is 1 by default, so there is a single attempt, and one injected failure is enough
    // to end it. The display can be asked to open again after a failed open.
    display_settings software(64, 48);
    software.driver = "software";
    EXPECT_THROW(d.open(software), exception);
    EXPECT_EQ(capture_.texts().back(), "No display driver could be opened.");
    EXPECT_FALSE(d.is_open());
}

// The search ends at once here: the software driver is not tried, and the display stays closed.
TEST_F(Display, OtherErrorsOfADriverPassThrough) {
    register_display_driver(opengl3_, &fail_otherwise, "opengl3");
    display d;
    EXPECT_THROW(d.open(display_settings(64, 48)), std::runtime_error);
    EXPECT_FALSE(d.is_open());
}

// A canvas position (x, y) lands at (3x + 32, 3y + 24), so the far corner (320, 240) becomes (992,
// 744). Vertices are 16.16 values, while clip rectangles and reflection areas are whole window
// pixels.
TEST_F(Display, CanvasCoordinatesBecomeWindowPixels) {
    display d;
    recording_impl& impl = open_full_screen(d);
    // Drops anything drawn while opening, so that the indices below count from the first fill.
    impl.quads.clear();

    // A fill of the whole canvas covers the scaled canvas inside the margins; fills arrive as
    // untextured quads through the interface's default.
    d.fill(0x00ffffff);
    d.fill(0x00ffffff, rect<int>{0, 0, 1, 1});
    ASSERT_EQ(impl.quads.size(), 2u);
    EXPECT_EQ(impl.quads[0].vertices[0], (fixed_vertex{32 * display_one, 24 * display_one, 0, 0}));
    EXPECT_EQ(impl.quads[0].vertices[2],
              (fixed_vertex{992 * display_one, 744 * display_one, 0, 0}));
    EXPECT_EQ(impl.quads[1].vertices[0], (fixed_vertex{32 * display_one, 24 * display_one, 0, 0}));
    EXPECT_EQ(impl.quads[1].vertices[2], (fixed_vertex{35 * display_one, 27 * display_one, 0, 0}));

    // Quads, clip rectangles and meshes are scaled and shifted alike; u and v stay.
    const fixed_quad quad{{{0, 0, 5, 6},
                           {display_one, 0, 7, 8},
                           {display_one, display_one, 9, 10},
                           {0, display_one, 11, 12}}};
    d.draw_quad(quad, nullptr, render_state());
    ASSERT_EQ(impl.quads.size(), 3u);
    EXPECT_EQ(impl.quads[2].vertices[0], (fixed_vertex{32 * display_one, 24 * display_one, 5, 6}));
    EXPECT_EQ(impl.quads[2].vertices[2], (fixed_vertex{35 * display_one, 27 * display_one, 9, 10}));
    d.draw_quad_clipped(quad, nullptr, render_state(), {0, 0, 10, 20});
    ASSERT_EQ(impl.clipped.size(), 1u);
    EXPECT_EQ(impl.clipped[0].vertices[1],
              (fixed_vertex{35 * display_one, 24 * display_one, 7, 8}));
    // 10 * 3 + 32 = 62 and 20 * 3 + 24 = 84.
    EXPECT_EQ(impl.clipped[0].clip, (rect<int>{32, 24, 62, 84}));
    const std::uint16_t indices[] = {0, 1, 2};
    d.draw_mesh(3, quad.data(), 3, indices, nullptr, render_state(), {1, 1, 2, 2});
    ASSERT_EQ(impl.meshes.size(), 1u);
    EXPECT_EQ(impl.meshes[0].vertices,
              (std::vector<fixed_vertex>{{32 * display_one, 24 * display_one, 5, 6},
                                         {35 * display_one, 24 * display_one, 7, 8},
                                         {35 * display_one, 27 * display_one, 9, 10}}));
    EXPECT_EQ(impl.meshes[0].clip, (rect<int>{35, 27, 38, 30}));

    // The reflection's line is mapped like its area.
    d.render_reflection({0, 100, 320, 150}, 100);
    ASSERT_EQ(impl.reflections.size(), 1u);
    // Row 100 becomes 100 * 3 + 24 = 324 and row 150 becomes 474. The line is a position and not a
    // length, so it needs the top margin added as well.
    EXPECT_EQ(impl.reflections[0].area, (rect<int>{32, 324, 992, 474}));
    EXPECT_EQ(impl.reflections[0].line, 324);

    // The display reports its size in canvas pixels, whatever the window measures.
    EXPECT_EQ(d.size(), (point{320, 240}));
}

// Signed 16.16 holds whole pixels up to 32767. The positions passed in still fit; it is the
// scaling by 3 that takes 12000 past the limit, so the mapped result has to be checked. One such
// corner drops the whole quad, although the others stay in range.
TEST_F(Display, PositionsPastTheFixedPointRangeDrawNothing) {
    display d;
    recording_impl& impl = open_full_screen(d);
    impl.quads.clear();
    // 12000 canvas pixels are 36032 window pixels: past 16.16.
    const fixed_quad far{{{0, 0, 0, 0},
                          {12000 * display_one, 0, 0, 0},
                          {0, display_one, 0, 0},
                          {0, display_one, 0, 0}}};
    d.draw_quad(far, nullptr, render_state());
    d.draw_quad_clipped(far, nullptr, render_state(), {0, 0, 1, 1});
    d.draw_mesh(4, far.data(), 0, nullptr, nullptr, render_state(), {0, 0, 1, 1});
    d.fill(0x00ffffff, rect<int>{0, 0, 12000, 1});
    EXPECT_TRUE(impl.quads.empty());
    EXPECT_TRUE(impl.clipped.empty());
    EXPECT_TRUE(impl.meshes.empty());
}

TEST_F(Display, BitmapDrawsGoThroughTheNativeBitmapOfThisDriver) {
    display d;
    recording_impl& impl = open_full_screen(d);
    impl.quads.clear();
    // A baseline, so that natives made while opening do not count.
    const int made_before = impl.natives_made;

    bitmap b(16, 16);
    int foreign_destroyed = 0;
    b.data().set_native(std::make_unique<testing::counting_native>(foreign_destroyed));
    d.draw(b, rect<int>{1, 2, 3, 4}, rect<int>{0, 0, 16, 16}, render_state());
    EXPECT_EQ(foreign_destroyed, 1);  // made by no driver of this display: replaced
    d.draw(b, rect<int>{1, 2, 3, 4}, rect<int>{0, 0, 16, 16}, render_state());
    EXPECT_EQ(impl.natives_made, made_before + 1);  // then reused
    ASSERT_EQ(impl.quads.size(), 2u);
    // The driver receives its own native bitmap, never the bitmap itself.
    EXPECT_EQ(impl.quads[0].source, b.data().native());
    // The target is mapped like any quad: 1 * 3 + 32 = 35 and 4 * 3 + 24 = 36. The texture
    // coordinates stay in source pixels as 16.16, so 16 remains 16 whatever the scale.
    EXPECT_EQ(impl.quads[0].vertices[0], (fixed_vertex{35 * display_one, 30 * display_one, 0, 0}));
    EXPECT_EQ(impl.quads[0].vertices[2], (fixed_vertex{41 * display_one, 36 * display_one,
                                                       16 * display_one, 16 * display_one}));

    // Rectangles without width or height draw nothing.
    d.draw(b, rect<int>{1, 2, 1, 4}, rect<int>{0, 0, 16, 16}, render_state());
    // Here the source is the flat one, with top and bottom both at 5.
    d.draw(b, rect<int>{1, 2, 3, 4}, rect<int>{0, 5, 16, 5}, render_state());
    EXPECT_EQ(impl.quads.size(), 2u);

    // Closing must take the natives away from bitmaps that live on, since they refer to a driver
    // that is about to go.
    d.close();
    EXPECT_EQ(b.data().native(), nullptr);
}

// The settings are the ones open_full_screen() passed, before calibration raised the scale. They
// still count as equal, and so does an empty title after set_title(), so the factory is not called
// again and the same driver object only gets a resize().
TEST_F(Display, ReopeningWithEqualSettingsOnlyResizes) {
    display d;
    recording_impl& impl = open_full_screen(d);
    const int resizes = impl.resizes;
    display_settings s(320, 240);
    s.driver = "fake";
    s.fullscreen = true;
    d.set_title("kept");
    d.open(s);
    EXPECT_EQ(last_made, &impl);
    EXPECT_EQ(impl.resizes, resizes + 1);
    EXPECT_EQ(attempts.size(), 1u);
}

// A title set on the open display is the window's until another is set: a window that a change
// of driver makes anew shows it, and settings without a title leave it, while settings that name
// one set it.
TEST_F(Display, TheTitleOutlivesAChangeOfDriver) {
    display d;
    open_full_screen(d);
    // The recording driver has no window, so the display itself has to remember the title until
    // the software driver makes one.
    d.set_title("kept");
    display_settings s(320, 240);
    s.driver = "software";
    d.open(s);
    ASSERT_EQ(d.settings().driver, "software");
    EXPECT_EQ(sdl::get_window_title(d.sdl_window()), "kept")
        << "the window the new driver made lost the display's title";
    EXPECT_EQ(d.settings().title, "kept");
    s.title = "named";
    d.open(s);
    EXPECT_EQ(sdl::get_window_title(d.sdl_window()), "named");
    EXPECT_EQ(d.settings().title, "named");
}

TEST_F(Display, TheCurrentDisplayIsTheLastMadeUntilItGoes) {
    auto first = std::make_unique<display>();
    EXPECT_EQ(display::get_current(), first.get());
    auto second = std::make_unique<display>();
    EXPECT_EQ(display::get_current(), second.get());
    // The older display goes first: its destructor must not clear a pointer that already belongs
    // to the newer one.
    first.reset();
    EXPECT_EQ(display::get_current(), second.get());
    second.reset();
    EXPECT_EQ(display::get_current(), nullptr);
}

// Drawing and window calls do nothing and the queries give empty or zero values. settings() alone
// throws, as a closed display has none to hand out.
TEST_F(Display, AClosedDisplayDoesNothing) {
    display d;
    EXPECT_FALSE(d.is_open());
    EXPECT_EQ(d.size(), point{});
    EXPECT_TRUE(d.read_pixels().empty());
    EXPECT_EQ(d.window_state(), 0u);
    EXPECT_EQ(d.sdl_window(), nullptr);
    EXPECT_THROW(d.settings(), std::logic_error);
    bitmap b(2, 2);
    d.clear(clear_color);
    d.draw(b, rect<int>{0, 0, 2, 2}, rect<int>{0, 0, 2, 2}, render_state());
    d.fill(0x00ffffff);
    d.draw_quad(fixed_quad{}, &b, render_state());
    d.render_reflection({0, 0, 1, 1}, 0);
    d.present();
    EXPECT_EQ(d.frames_presented(), 0u);
    d.resize({10, 10});
    d.set_title("closed");
    d.set_icon(b);
    // Neither the draws nor set_icon() may leave a native behind, as there is no driver to own it.
    EXPECT_EQ(b.data().native(), nullptr);
}

TEST(DesktopSize, FallsBackWhenSdlCannotTell) {
    // Asked once per run, so in a fresh process of its own, without SDL's video started.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Two calls but one logged error: the fallback size is remembered like a real answer. Without
    // a process of its own, a size found by an earlier test would be returned instead.
    TARVINE_IN_CHILD_PROCESS({
        log_capture capture;
        EXPECT_EQ(desktop_size(), (point{640, 480}));
        EXPECT_EQ(desktop_size(), (point{640, 480}));
        ASSERT_EQ(capture.lines().size(), 1u);
        EXPECT_EQ(capture.lines()[0].level, 4);
        EXPECT_EQ(capture.lines()[0].text.rfind("Error getting desktop display mode: ", 0), 0u);
    });
}

// The full-screen expectations in the tests above are computed from this size.
TEST_F(Display, DesktopSizeOfTheDummyDriver) {
    EXPECT_EQ(desktop_size(), (point{1024, 768}));
}

}  // namespace
}  // namespace tarvine::glimmora
