/*
 * Runs whole displays on the software driver and checks them from outside: through the frame that
 * read_pixels returns, the lines the driver logs, and the counts of live windows and renderers. A
 * test opens a display with windowed, draws, and compares the frame with one built by picture or
 * loaded by put_frame. Failures injected into window, renderer and texture creation exercise the
 * fallbacks. The reflection tests also depend on a phase that outlives a display, so they align it
 * before checking exact rows.
 */
#include "tarvine/glimmora/software/sw_display.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "tarvine/glimmora/bitmap_data.hpp"
#include "tarvine/glimmora/display.hpp"
#include "tarvine/glimmora/tests/bitmap_test_support.hpp"
#include "tarvine/glimmora/tests/display_test_support.hpp"
#include "tarvine/libs/sdl/sdl_render.hpp"
#include "tarvine/libs/sdl/sdl_testing.hpp"

namespace tarvine::glimmora::software_driver {
namespace {

using glimmora::testing::bitmap_of;
using glimmora::testing::pixels_of;

constexpr std::int32_t one = 65536;  // 1.0 in 16.16

// Names the driver explicitly, so that a display opened with these settings is drawn by the code
// under test.
display_settings windowed(point canvas, int scale = 1) {
    display_settings s(canvas);
    s.driver = "software";
    s.pixel_scale = scale;
    return s;
}

// Row after row: `value(x, y)` for every pixel.
template <class F>
std::vector<std::uint32_t> picture(point size, F value) {
    std::vector<std::uint32_t> pixels;
    for (std::int32_t y = 0; y < size.y; ++y)
        for (std::int32_t x = 0; x < size.x; ++x)
            pixels.push_back(value(x, y));
    return pixels;
}

// Puts exactly these pixels into the frame of a display at scale 1: an opaque or keyed bitmap
// drawn over the whole canvas is copied one to one.
void put_frame(display& d, const std::vector<std::uint32_t>& pixels) {
    const point s = d.size();
    const bitmap b = bitmap_of(s.x, s.y, pixels);
    d.draw(b, rect<int>{0, 0, s.x, s.y}, rect<int>{0, 0, s.x, s.y}, render_state());
    // A failed ASSERT leaves only this helper, not the calling test, so later checks may fail as
    // well when the frame was not loaded.
    ASSERT_EQ(pixels_of(d.read_pixels()), pixels);
}

// Fixture for tests that open real windows. Displays are locals of the test bodies, so they are
// destroyed before TearDown looks for leftovers.
class SoftwareDisplay : public glimmora::testing::with_video {
protected:
    void TearDown() override {
        release_native_bitmaps();
        // A test that stops early may leave injected failures unused; resetting them keeps them
        // from hitting the next test's display.
        sdl::inject_failures(sdl::creation::window, 0);
        sdl::inject_failures(sdl::creation::renderer, 0);
        sdl::inject_failures(sdl::creation::texture, 0);
        EXPECT_EQ(sdl::live_windows(), 0);
        EXPECT_EQ(sdl::live_renderers(), 0);
    }

    // Counts whole log texts equal to the argument, not parts of them, since the last
    // capture_.clear().
    std::size_t count(const std::string& text) const {
        const auto texts = capture_.texts();
        return static_cast<std::size_t>(std::count(texts.begin(), texts.end(), text));
    }
};

TEST_F(SoftwareDisplay, OpensWithItsFrameOfTheOutputSize) {
    display d(windowed({64, 48}));
    ASSERT_TRUE(d.is_open());
    EXPECT_EQ(d.settings().driver, "software");
    EXPECT_EQ(count("Created renderer."), 1u);
    EXPECT_EQ(count("Creating 64x48 texture..."), 1u);
    const bitmap frame = d.read_pixels();
    EXPECT_EQ(frame.size(), (point{64, 48}));
    EXPECT_EQ(pixels_of(frame), std::vector<std::uint32_t>(64 * 48, 0));
    EXPECT_EQ(sdl::live_windows(), 1);
    EXPECT_EQ(sdl::live_renderers(), 1);
    // Only these two bits are compared, as the window may have other state bits set.
    EXPECT_EQ(d.window_state() & (window_open | window_minimized), unsigned{window_open});

    // The frame follows the window, both ways.
    d.resize({128, 96});
    EXPECT_EQ(d.read_pixels().size(), (point{128, 96}));
    d.resize({64, 48});
    EXPECT_EQ(d.read_pixels().size(), (point{64, 48}));
    EXPECT_EQ(count("Resizing to (64, 48)"), 1u);
}

TEST_F(SoftwareDisplay, TheCanvasFollowsTheWindowAtTheScale) {
    display d(windowed({320, 240}, 2));
    ASSERT_EQ(d.settings().window_size, (point{640, 480}));
    // The window's 640 x 480 pixels are the 320 x 240 canvas at scale 2: nothing changes.
    capture_.clear();
    // Dividing the window by the scale must give back the canvas, 640 / 2 = 320 and 480 / 2 = 240,
    // so the call has to leave the surface alone.
    d.sync_with_window();
    EXPECT_EQ(d.settings().canvas_size, (point{320, 240}));
    EXPECT_EQ(count("Getting new window surface."), 0u);

    // resize takes canvas units: 400 x 300 at scale 2 makes a window and a frame of 800 x 600,
    // while size() stays in canvas units. The sync that follows must not take the window's pixels
    // for a canvas size.
    d.resize({400, 300});
    EXPECT_EQ(d.settings().canvas_size, (point{400, 300}));
    EXPECT_EQ(d.settings().window_size, (point{800, 600}));
    EXPECT_EQ(d.read_pixels().size(), (point{800, 600}));
    EXPECT_EQ(d.size(), (point{400, 300}));
    d.sync_with_window();
    EXPECT_EQ(d.settings().canvas_size, (point{400, 300}));

    d.set_title("titled");
    d.set_icon(bitmap_of(2, 1, {0x00ff0000, 0xff000000}));
}

// The expected numbers come from a 1024 x 768 screen. Scale 3 gives 960 x 720, leaving (1024 -
// 960) / 2 = 32 columns and (768 - 720) / 2 = 24 rows on each side. Canvas pixel (0, 0) therefore
// covers x 32 to 34 and y 24 to 26, for a rectangle and for a quad alike.
TEST_F(SoftwareDisplay, FullScreenCanvasLandsInsideTheMargins) {
    display_settings s = windowed({320, 240});
    s.fullscreen = true;
    display d(s);
    ASSERT_EQ(d.settings().pixel_scale, 3);
    ASSERT_EQ(d.settings().margins, (rect<int>{-32, -24, 32, 24}));

    const auto expected = [](std::uint32_t color) {
        return picture({1024, 768}, [color](std::int32_t x, std::int32_t y) {
            return x >= 32 && x < 35 && y >= 24 && y < 27 ? color : 0u;
        });
    };
    d.fill(0x00ff0000, rect<int>{0, 0, 1, 1});
    EXPECT_EQ(pixels_of(d.read_pixels()), expected(0x00ff0000));

    // Removes the red square first, so that the quad has to produce the green one by itself.
    d.clear(clear_color);
    const fixed_quad unit{{{0, 0, 0, 0}, {one, 0, 0, 0}, {one, one, 0, 0}, {0, one, 0, 0}}};
    d.fill_quad(unit, 0x0000ff00, nullptr, render_state());
    EXPECT_EQ(pixels_of(d.read_pixels()), expected(0x0000ff00));
}

TEST_F(SoftwareDisplay, ClearFlags) {
    display d(windowed({8, 4}));
    // Unlit white becomes black, lit white stays: the light buffer shows through such a fill.
    render_state lit_only;
    lit_only.set_color_transform(0, make_color_transform(0, 0, 0));
    // Makes the light visible: the colour is cleared, then white is drawn that is black without
    // light, so the returned pixel is the light at (0, 0). It overwrites the colour plane, so any
    // check of the colour has to come before the call.
    const auto lit_fill = [&] {
        d.clear(clear_color);
        d.fill(0x00ffffff, std::optional<rect<int>>(), lit_only);
        const bitmap frame = d.read_pixels();
        return frame.pixel({0, 0});
    };
    render_state light;
    light.mode = draw_mode::light_add;
    d.fill(0x00ffffff, std::optional<rect<int>>(), light);
    EXPECT_EQ(lit_fill(), 0x00ffffffu);

    d.fill(0x00123456);
    const std::vector<std::uint32_t> before = pixels_of(d.read_pixels());
    // Clearing the stencil must touch neither plane: the colour is compared directly, the light
    // through lit_fill.
    d.clear(clear_stencil);
    EXPECT_EQ(pixels_of(d.read_pixels()), before);
    EXPECT_EQ(lit_fill(), 0x00ffffffu);

    d.fill(0x00123456);
    d.clear(clear_color | clear_light);
    EXPECT_EQ(pixels_of(d.read_pixels()), std::vector<std::uint32_t>(32, 0));
    EXPECT_EQ(lit_fill(), 0u);
}

// The memory of the process that is resident, as the system counts it.
std::int64_t sw_display_resident_bytes() {
    // The first two numbers of statm are the total and the resident size, both in pages. If the
    // file cannot be opened, both stay 0 and so does the result.
    std::ifstream statm("/proc/self/statm");
    std::int64_t pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * sysconf(_SC_PAGESIZE);
}

// The light plane takes no memory until light is drawn into it: a frame drawn without light
// leaves it out of the resident memory, the first light drawn over the canvas brings it in, and
// clearing the light gives its pages back.
TEST_F(SoftwareDisplay, TheLightPlaneTakesMemoryOnlyOnceLightIsDrawn) {
    display d(windowed({1024, 768}));
    ASSERT_EQ(d.read_pixels().size(), (point{1024, 768}));
    // 1024 * 768 * 4 is 3145728 bytes. The checks ask for three quarters of it, 2359296, because
    // other memory of the process may come and go between two readings.
    constexpr std::int64_t plane = std::int64_t{1024} * 768 * 4;
    // Drawing over the whole canvas makes the colour frame resident before the first reading, so
    // that the growth measured afterwards belongs to the light plane.
    d.fill(0x00123456);
    const std::int64_t unlit = sw_display_resident_bytes();
    render_state light;
    light.mode = draw_mode::light_add;
    d.fill(0x00ffffff, std::optional<rect<int>>(), light);
    const std::int64_t lit = sw_display_resident_bytes();
    EXPECT_GT(lit - unlit, plane * 3 / 4)
        << "the light plane was resident before any light was drawn into it";
    d.clear(clear_light);
    EXPECT_GT(lit - sw_display_resident_bytes(), plane * 3 / 4)
        << "clearing the light left its pages resident";
}

// 0.9 becomes 0 and 10.9 becomes 10, so pixels 0 to 9 are filled each way; rounding would have
// moved the square to 1 to 10.
TEST_F(SoftwareDisplay, FillTruncatesItsArea) {
    display d(windowed({16, 16}));
    d.fill(0x00ffffff, rect<float>{0.9f, 0.9f, 10.9f, 10.9f}, render_state());
    EXPECT_EQ(pixels_of(d.read_pixels()), picture({16, 16}, [](std::int32_t x, std::int32_t y) {
                  return x < 10 && y < 10 ? 0x00ffffffu : 0u;
              }));
}

TEST_F(SoftwareDisplay, PresentShowsTheFrameWithoutItsTopByte) {
    display d(windowed({4, 2}));
    // A bitmap with only opaque and fully transparent-keyed pixels is copied as it is, so the
    // frame holds top bytes 0xff that are not the keyed 0xff000000.
    const std::vector<std::uint32_t> frame{0xff112233, 0x00445566, 0xff778899, 0x00000001,
                                           0x00abcdef, 0xff000001, 0x00ffffff, 0xffffffff};
    put_frame(d, frame);
    d.present();
    std::vector<std::uint32_t> shown = frame;
    for (auto& p : shown)
        p &= 0x00ffffffu;
    EXPECT_EQ(sdl::read_render_output(d.sdl_window()), shown);
    // Covers everything logged since the test began, opening the display included.
    for (const auto& line : capture_.lines())
        EXPECT_LT(line.level, 4) << line.text;
}

TEST_F(SoftwareDisplay, AMissingTextureIsReportedOnceUntilAResizeMakesOne) {
    // Fails just the next texture creation. The display opens anyway, since drawing goes into its
    // own frame and only present needs the texture.
    sdl::inject_failures(sdl::creation::texture, 1);
    display d(windowed({16, 8}));
    ASSERT_TRUE(d.is_open());
    EXPECT_EQ(count("Failed to create off-screen texture."), 1u);
    d.fill(0x00ffffff);  // still drawn into the frame
    EXPECT_EQ(pixels_of(d.read_pixels())[3 * 16 + 3], 0x00ffffffu);
    for (int i = 0; i < 10; ++i)
        d.present();
    EXPECT_EQ(count("Error updating texture: no off-screen texture"), 1u);

    // A resize to the same size still makes a new texture. The count stays at 1 because presenting
    // works again, and the white drawn before the resize is still in the frame.
    d.resize({16, 8});
    for (int i = 0; i < 10; ++i)
        d.present();
    EXPECT_EQ(count("Error updating texture: no off-screen texture"), 1u);
    EXPECT_EQ(sdl::read_render_output(d.sdl_window()), std::vector<std::uint32_t>(128, 0xffffff));

    // Losing the texture once more allows one new report, so the total rises to 2 and not to 3
    // after two presents.
    sdl::inject_failures(sdl::creation::texture, 1);
    d.resize({16, 8});
    d.present();
    d.present();
    EXPECT_EQ(count("Error updating texture: no off-screen texture"), 2u);
}

// Each failed attempt lowers the scale by one and tries again: one failure from scale 3 opens at
// 2, two failures open at 1.
TEST_F(SoftwareDisplay, FailedAttemptsLeaveNothingBehind) {
    const struct {
        const char* name;
        sdl::creation failing;
        int failures;
        int scale_opened;
    } cases[] = {
        {"no window at scale 3", sdl::creation::window, 1, 2},
        {"no renderer at scales 3 and 2", sdl::creation::renderer, 2, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        capture_.clear();
        sdl::inject_failures(c.failing, c.failures);
        display d(windowed({320, 240}, 3));
        EXPECT_EQ(d.settings().pixel_scale, c.scale_opened);
        EXPECT_EQ(d.settings().window_size, (point{320 * c.scale_opened, 240 * c.scale_opened}));
        EXPECT_EQ(d.read_pixels().size(), d.settings().window_size);
        // A window whose renderer could not be made has to be destroyed before the next attempt,
        // or more than one would be alive here.
        EXPECT_EQ(sdl::live_windows(), 1);
        EXPECT_EQ(sdl::live_renderers(), 1);
        EXPECT_EQ(count(c.failing == sdl::creation::window ? "Failed to create window."
                                                           : "Failed to create renderer."),
                  static_cast<std::size_t>(c.failures));
    }
}

TEST_F(SoftwareDisplay, ReopensInPlace) {
    display d(windowed({320, 240}));
    d.fill(0x00ffffff);
    // Drops the lines of the first opening, so the counts below cover reopening alone.
    capture_.clear();
    display_settings full = windowed({320, 240});
    full.fullscreen = true;
    full.title = "full";
    d.open(full);
    EXPECT_EQ(sdl::live_windows(), 1);
    EXPECT_NE(sdl::get_window_flags(d.sdl_window()) & sdl::window_fullscreen, 0u);
    EXPECT_EQ(d.settings().margins, (rect<int>{-32, -24, 32, 24}));
    EXPECT_EQ(d.read_pixels().size(), (point{1024, 768}));
    EXPECT_EQ(count("Reopening display..."), 1u);
    EXPECT_EQ(count("Setting window title to \"full\"."), 1u);
    EXPECT_EQ(count("Successfully reopened display."), 1u);
    // No new renderer means that the window and its renderer were kept and only changed to full
    // screen.
    EXPECT_EQ(count("Created renderer."), 0u);

    // Another resizability needs a new window.
    display_settings resizable = windowed({320, 240});
    resizable.set_resizable(true);
    d.open(resizable);
    EXPECT_EQ(count("Failed: cannot toggle resizable state."), 1u);
    EXPECT_EQ(count("Created renderer."), 1u);
    EXPECT_EQ(sdl::live_windows(), 1);
}

TEST_F(SoftwareDisplay, NativeBitmapsNameTheDataAndGoWithTheDriver) {
    display d(windowed({8, 8}));
    const bitmap b = bitmap_of(2, 2, {0x00000001, 0x00000002, 0x00000003, 0x00000004});
    d.draw(b, rect<int>{3, 4, 5, 6}, rect<int>{0, 0, 2, 2}, render_state());
    // The native bitmap appears with the first draw and points back at the bitmap's data. The
    // bitmap outlives the display here, so close has to detach it, or that pointer would outlast
    // the driver.
    ASSERT_NE(b.data().native(), nullptr);
    EXPECT_EQ(b.data().native()->data(), &b.data());
    const bitmap frame = d.read_pixels();
    EXPECT_EQ(frame.pixel({3, 4}), 1u);
    EXPECT_EQ(frame.pixel({4, 5}), 4u);
    d.close();
    EXPECT_EQ(b.data().native(), nullptr);
}

// The phase is read without a display and carries over from one test to the next, so exact rows
// can be expected only after align_phase.
class SoftwareReflection : public SoftwareDisplay {
protected:
    // The next reflection runs at a phase that is a multiple of 4.
    static void align_phase(display& d) {
        // An empty area draws nothing but still advances the phase, so the loop reaches a multiple
        // of 4 without changing the frame.
        while (sw_display_impl::reflection_phase() % 4 != 0)
            d.render_reflection({0, 0, 0, 0}, 0);
    }
};

TEST_F(SoftwareReflection, RowsFollowTheMirrorAndTheRipple) {
    display d(windowed({8, 128}));
    // Rows above the line 100 hold blue 2k in row k, so that half of it names the row; the
    // rest is black.
    const auto rows = picture(
        {8, 128}, [](std::int32_t, std::int32_t y) { return y < 100 ? std::uint32_t(2 * y) : 0u; });
    // Checks that each row has one value across all columns, then returns that value per row, with
    // both ends included.
    const auto blue_of_rows = [&](std::int32_t first, std::int32_t last) {
        const bitmap frame = d.read_pixels();
        std::vector<std::uint32_t> values;
        for (std::int32_t y = first; y <= last; ++y) {
            for (std::int32_t x = 1; x < 8; ++x)
                EXPECT_EQ(frame.pixel({x, y}), frame.pixel({0, y})) << x << "," << y;
            values.push_back(frame.pixel({0, y}));
        }
        return values;
    };
    align_phase(d);

    // Phase 0: row 100 takes row 99, 101 row 98, 102 row 97, 103 row 100 (by then holding 99),
    // 104 row 95; rows above the line stay.
    put_frame(d, rows);
    d.render_reflection({0, 100, 8, 105}, 100);
    // Row 103 shows 49 because row 100 held 99 by then, and half of 99 is cut to 49; rows are
    // written from the top down. Row 105 stays black, as the bottom edge is not part of the area.
    EXPECT_EQ(blue_of_rows(100, 105), (std::vector<std::uint32_t>{99, 98, 97, 49, 95, 0}));
    EXPECT_EQ(blue_of_rows(98, 99), (std::vector<std::uint32_t>{196, 198}));

    // The next call moves the pattern by one row.
    put_frame(d, rows);
    d.render_reflection({0, 100, 8, 105}, 100);
    // One row in four reads four rows below its mirror row. At this phase these are rows 100 and
    // 104: row 100 reads row 103, which is still black, and row 104 reads row 99 instead of 95.
    EXPECT_EQ(blue_of_rows(100, 104), (std::vector<std::uint32_t>{0, 98, 97, 96, 99}));
    EXPECT_EQ(capture_.texts().back(), "sw_driver::render_reflection((0:8, 100:105), 100)");
}

TEST_F(SoftwareReflection, ChannelsSaturateWithoutCarrying) {
    display d(windowed({4, 8}));
    const auto rows = picture({4, 8}, [](std::int32_t x, std::int32_t y) {
        if (y < 2)
            return x == 0 ? 0x00000040u : 0xff80ff40u;
        return x == 0 ? 0x001000f0u : 0x00ff1010u;
    });
    put_frame(d, rows);
    align_phase(d);
    d.render_reflection({0, 2, 4, 3}, 2);  // row 2 takes row 1 at phase 0
    const bitmap frame = d.read_pixels();
    EXPECT_EQ(frame.pixel({0, 2}), 0x001000ffu);  // blue 0xf0 + 0x20 stops at 0xff
    // Half of the source is added per channel: red 0xff + 0x40 stops at 0xff, green 0x10 + 0x7f is
    // 0x8f and blue 0x10 + 0x20 is 0x30. The low bit lost in halving green must not turn up in
    // blue.
    EXPECT_EQ(frame.pixel({1, 2}), 0x00ff8f30u);  // the source's top byte is dropped
}

TEST_F(SoftwareReflection, AreasAndLinesPastEveryEdgeStayInTheFrame) {
    display d(windowed({40, 30}));
    const auto rows =
        picture({40, 30}, [](std::int32_t x, std::int32_t y) { return std::uint32_t(x + 40 * y); });
    // Areas overhang each edge or touch the last row or column, and the widest cannot be measured
    // in a signed 32-bit int. Combined with the lines below, mirror rows fall far outside the
    // frame on both sides.
    const rect<int> areas[] = {
        {-50, -50, 90, 80}, {-10, 10, 5, 20}, {35, 25, 60, 40},
        {0, 29, 40, 30},    {39, 0, 40, 30},  {INT_MIN, INT_MIN, INT_MAX, INT_MAX},
    };
    const int lines[] = {INT_MIN, -1000, -1, 0, 15, 29, 30, 1000, INT_MAX};
    for (const auto& area : areas)
        for (const int line : lines) {
            // Reloading the frame also proves that it can still be written and read after the
            // previous call; the reflected picture itself is not compared.
            put_frame(d, rows);
            d.render_reflection(area, line);
        }
    // Wholly outside: nothing changes.
    put_frame(d, rows);
    // Right and bottom edges are exclusive, so an area starting at x 40 and one ending at y 0
    // share no pixel with the 40 x 30 frame.
    d.render_reflection({40, 0, 80, 30}, 10);
    d.render_reflection({0, -20, 40, 0}, 10);
    EXPECT_EQ(pixels_of(d.read_pixels()), rows);
}

}  // namespace
}  // namespace tarvine::glimmora::software_driver
