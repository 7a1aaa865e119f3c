/*
 * Checks the list of display drivers, the conversion of rectangles to fixed-point quads, and what
 * a display does where its driver adds nothing of its own. The registry is shared by the whole
 * process, so tests that change it hold a guard. Drawing tests go through an implementation that
 * records its quads, which shows what a fill passes on after conversion. The last tests compare
 * captured log lines exactly, so the wording of those messages is part of what they check.
 */
#include "tarvine/glimmora/display_driver.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tarvine/glimmora/display.hpp"
#include "tarvine/glimmora/display_impl.hpp"
#include "tarvine/glimmora/tests/display_test_support.hpp"
#include "tarvine/testing/log_capture.hpp"

namespace tarvine::glimmora {
namespace {

using testing::basic_impl;
using testing::scoped_registry;

// The factory handed over at each registration here; the registry tests look records up and do not
// open a display.
std::unique_ptr<display_impl> make_basic(const display_settings& s) {
    return std::make_unique<basic_impl>(s);
}

// Looks at the drivers that registered themselves before the test ran, so it needs the registry as
// the program set it up.
TEST(DisplayDriverRegistry, TheDriversRegisterSoftwareFirst) {
    const std::vector<std::string> names = display::driver_names();
    ASSERT_FALSE(names.empty());
    EXPECT_EQ(names.front(), "software");
    EXPECT_NE(find_display_driver("software"), nullptr);
}

TEST(DisplayDriverRegistry, ListsTheLastRegisteredFirstAndFindsExactNames) {
    // Declared before the records, so it is destroyed after them.
    scoped_registry guard;
    // Starts from an empty list, so the names below can be compared in full.
    exchange_display_driver_registry(nullptr);
    // The registry links these very objects instead of copying them: lookups return their
    // addresses and next_driver points from one to the next. A record has to live as long as it is
    // listed.
    display_driver opengl3, software, unnamed;
    register_display_driver(opengl3, &make_basic, "opengl3");
    register_display_driver(software, &make_basic, "software");
    EXPECT_EQ(display::driver_names(), (std::vector<std::string>{"software", "opengl3"}));
    EXPECT_EQ(find_display_driver("opengl3"), &opengl3);
    EXPECT_EQ(software.next_driver, &opengl3);
    // Names must match in case and in full length; neither a prefix nor a longer name counts.
    for (const char* name : {"OpenGL3", "opengl", "opengl33", "", "soft"})
        EXPECT_EQ(find_display_driver(name), nullptr) << name;
    // The length 10 keeps the zero byte and the x after it. A comparison that stopped at the zero
    // byte would take this for "software".
    EXPECT_EQ(find_display_driver(std::string("software\0x", 10)), nullptr);

    register_display_driver(unnamed, &make_basic, "");
    EXPECT_EQ(find_display_driver(""), &unnamed);
}

// The registry is not cleared first, yet it ends up empty: a record that goes drops the whole
// list, not just itself. Drivers listed before it are no longer reachable either.
TEST(DisplayDriverRegistry, ARecordThatGoesEmptiesTheRegistry) {
    scoped_registry guard;
    {
        display_driver temporary;
        register_display_driver(temporary, &make_basic, "temporary");
        EXPECT_EQ(first_display_driver(), &temporary);
    }
    EXPECT_EQ(first_display_driver(), nullptr);
}

// Turns x, y, u, v in pixels into 16.16 fixed point, where 1.0 is 65536; 3.5 becomes 229376. The
// values used here are exact in binary, so the cast loses nothing.
std::vector<fixed_vertex> display_driver_corners(
    std::initializer_list<std::array<float, 4>> values) {
    std::vector<fixed_vertex> result;
    for (const auto& v : values)
        result.push_back(
            {static_cast<std::int32_t>(v[0] * 65536), static_cast<std::int32_t>(v[1] * 65536),
             static_cast<std::int32_t>(v[2] * 65536), static_cast<std::int32_t>(v[3] * 65536)});
    return result;
}

// Corners run from (10, 20) over (42, 20) and (42, 52) to (10, 52), whatever the flags; only the
// source positions change. A mirror exchanges 0 and 32 in u or v. The swap gives each corner the
// source position of the next one, so the first gets (32, 0) instead of (0, 0).
TEST(MakeQuad, CornersAndSourcePositions) {
    const rect<float> destination{10, 20, 42, 52}, source{0, 0, 32, 32};
    const struct {
        const char* name;
        bool mirror_x, mirror_y, swap_xy;
        std::vector<fixed_vertex> quad;
    } cases[] = {
        {"plain", false, false, false,
         display_driver_corners(
             {{10, 20, 0, 0}, {42, 20, 32, 0}, {42, 52, 32, 32}, {10, 52, 0, 32}})},
        {"mirror_x", true, false, false,
         display_driver_corners(
             {{10, 20, 32, 0}, {42, 20, 0, 0}, {42, 52, 0, 32}, {10, 52, 32, 32}})},
        {"mirror_y", false, true, false,
         display_driver_corners(
             {{10, 20, 0, 32}, {42, 20, 32, 32}, {42, 52, 32, 0}, {10, 52, 0, 0}})},
        {"swap_xy", false, false, true,
         display_driver_corners(
             {{10, 20, 32, 0}, {42, 20, 32, 32}, {42, 52, 0, 32}, {10, 52, 0, 0}})},
        // The mirrors first, then the swap moves the source back one corner.
        {"mirror_x and swap_xy", true, false, true,
         display_driver_corners(
             {{10, 20, 0, 0}, {42, 20, 0, 32}, {42, 52, 32, 32}, {10, 52, 32, 0}})},
    };
    for (const auto& c : cases) {
        render_state state;
        state.mirror_x = c.mirror_x;
        state.mirror_y = c.mirror_y;
        state.swap_xy = c.swap_xy;
        const auto quad = make_quad(destination, source, state);
        ASSERT_TRUE(quad) << c.name;
        EXPECT_EQ(std::vector<fixed_vertex>(quad->begin(), quad->end()), c.quad) << c.name;
    }
}

TEST(MakeQuad, TruncatesTowardZeroAndRefusesWhatDoesNotFit) {
    // The source starts at -0.5 to show that negative positions are kept, as -32768 in fixed
    // point, and not clamped to 0.
    const auto quad = make_quad({0.5f, 0.5f, 1.99f, 1.99f}, {-0.5f, 0, 1, 1}, render_state());
    ASSERT_TRUE(quad);
    EXPECT_EQ((*quad)[0].x, 32768);
    EXPECT_EQ((*quad)[2].y, 130416);  // 1.99 * 65536 = 130416.64
    EXPECT_EQ((*quad)[0].u, -32768);

    // 16.16 in 32 bits holds -32768 up to just below 32768: 32768 * 65536 is 2^31, one too many.
    // Converting such a float, or a NaN, to an integer is undefined in C++, so the quad is refused
    // before that. Destination and source are each tried.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (const rect<float>& r :
         {rect<float>{nan, 0, 1, 1}, rect<float>{0, 0, 32768, 1}, rect<float>{-32769, 0, 1, 1},
          rect<float>{0, 0, std::numeric_limits<float>::infinity(), 1}}) {
        EXPECT_FALSE(make_quad(r, {0, 0, 1, 1}, render_state()));
        EXPECT_FALSE(make_quad({0, 0, 1, 1}, r, render_state()));
    }
    // Both ends of the range still fit: -32768 * 65536 is exactly the lowest 32-bit value.
    EXPECT_TRUE(make_quad({-32768, 0, 32767.99f, 1}, {0, 0, 1, 1}, render_state()));
}

// A fill is an ordinary quad with no source bitmap and all source positions 0. Its colour travels
// as a multiply transform in both transform slots, which turns white into that colour, while the
// caller's alpha stays in the state.
TEST(DisplayImplDefaults, FillDrawsAnUntexturedQuadTintedByTheColour) {
    basic_impl impl(display_settings(64, 48));
    render_state state;
    state.alpha = 100;
    impl.fill({1, 2, 3.5f, 4}, 0x00ff0000, state);
    ASSERT_EQ(impl.quads.size(), 1u);
    const auto& q = impl.quads[0];
    EXPECT_EQ(
        std::vector<fixed_vertex>(q.vertices.begin(), q.vertices.end()),
        display_driver_corners({{1, 2, 0, 0}, {3.5f, 2, 0, 0}, {3.5f, 4, 0, 0}, {1, 4, 0, 0}}));
    EXPECT_EQ(q.source, nullptr);
    EXPECT_EQ(q.state.alpha, 100);
    const color_transform red = make_color_transform(0x00ff0000, 0, 0);
    EXPECT_EQ(q.state.color_transform(0), red);
    EXPECT_EQ(q.state.color_transform(1), red);
    EXPECT_EQ(q.state.color_transform(0).apply(0x00ffffff), 0x00ff0000u);

    // Rectangles that do not fit fixed point are dropped without a quad, so the count stays at 1.
    impl.fill({std::numeric_limits<float>::quiet_NaN(), 0, 1, 1}, 0x00ffffff, state);
    impl.fill({0, 0, 1e6f, 1}, 0x00ffffff, state);
    EXPECT_EQ(impl.quads.size(), 1u);
}

TEST(DisplayImplDefaults, ClippedQuadsAndMeshesWarn) {
    log_capture capture;
    basic_impl impl(display_settings(64, 48));
    const fixed_quad quad{};
    impl.draw_quad_clipped(quad, nullptr, render_state(), {0, 0, 1, 1});
    impl.draw_mesh(4, quad.data(), 6, nullptr, nullptr, render_state(), {0, 0, 1, 1});
    // The one quad comes from the clipped call, which warns and still draws, without the clip; the
    // mesh call warns and draws nothing.
    EXPECT_EQ(impl.quads.size(), 1u);
    EXPECT_EQ(capture.lines(),
              (std::vector<log_capture::captured_line>{
                  {3, "Clipping not implemented yet.", capture.lines()[0].line},
                  {3, "Mesh rendering not implemented yet.", capture.lines()[1].line}}));
    EXPECT_TRUE(impl.read_pixels().empty());
}

TEST(DisplayImplReopen, DecidesWithoutTouchingTheWindowWhereItCan) {
    log_capture capture;
    display_settings current(640, 480);
    current.driver = "fake";
    current.calibrate({1920, 1080});
    basic_impl impl(current);
    // Drops what was logged so far, so that the checks below see only lines from reopening.
    capture.clear();

    display_settings same = current;
    // Different margins do not stand in the way of reopening: it succeeds through one resize,
    // without logging.
    same.margins = {-5, -5, 5, 5};
    EXPECT_TRUE(impl.reopen(same));
    EXPECT_EQ(impl.resizes, 1);
    EXPECT_EQ(impl.settings().margins, current.margins);  // nothing taken over
    EXPECT_TRUE(capture.lines().empty());

    // Another driver is refused before anything is logged, and the new title makes no difference.
    display_settings other_driver = current;
    other_driver.driver = "software";
    other_driver.title = "new";
    EXPECT_FALSE(impl.reopen(other_driver));
    EXPECT_TRUE(capture.lines().empty());

    // A change of the resizable state is refused only after the attempt was logged, and without a
    // further resize.
    display_settings resizable = current;
    resizable.set_resizable(true);
    EXPECT_FALSE(impl.reopen(resizable));
    EXPECT_EQ(capture.texts(),
              (std::vector<std::string>{"Reopening display...",
                                        "Failed: cannot toggle resizable state."}));
    EXPECT_EQ(impl.resizes, 1);
}

}  // namespace
}  // namespace tarvine::glimmora
