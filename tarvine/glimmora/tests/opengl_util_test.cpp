/*
 * Checks how OpenGL error codes become log lines, how rectangles convert to SDL's form and back,
 * and that a failed OpenGL start throws and leaves no window or context behind. The log text is
 * read through a log_capture that is alive during the call.
 */
#include "tarvine/glimmora/opengl_util.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tarvine/glimmora/display_settings.hpp"
#include "tarvine/glimmora/exception.hpp"
#include "tarvine/glimmora/tests/display_test_support.hpp"
#include "tarvine/libs/sdl/sdl_testing.hpp"

namespace tarvine::glimmora {
namespace {

TEST(OpenGlErrors, EachCodeHasItsLine) {
    const struct {
        unsigned code;
        const char* text;
    } cases[] = {
        {0x0500, "draw: Invalid enum."},          {0x0501, "draw: Invalid value."},
        {0x0502, "draw: Invalid operation."},     {0x0503, "draw: Stack overflow."},
        {0x0504, "draw: Stack underflow."},       {0x0505, "draw: Out of memory."},
        {0x8031, "draw: Table too large."},       {0x0506, "draw: unknown error (1286)."},
        {0x9999, "draw: unknown error (39321)."},
    };
    for (const auto& c : cases) {
        // A new capture for each code, so that the size check below counts the lines of this code
        // alone.
        log_capture capture;
        log_opengl_error("draw", c.code);
        ASSERT_EQ(capture.lines().size(), 1u);
        EXPECT_EQ(capture.lines()[0].level, 4);
        EXPECT_EQ(capture.lines()[0].text, c.text);
    }
    log_capture capture;
    // Without a name from the caller the line starts with "OpenGL error".
    log_opengl_error(nullptr, 0x0501);
    EXPECT_EQ(capture.texts(), std::vector<std::string>{"OpenGL error: Invalid value."});
}

TEST(SdlRects, BothWays) {
    // Corners become position and size: 30 - 10 gives the width 20, 50 - 20 the height 30.
    const sdl::rect r = to_sdl_rect({10, 20, 30, 50});
    EXPECT_EQ(r, (sdl::rect{10, 20, 20, 30}));
    EXPECT_EQ(from_sdl_rect(&r), (rect<int>{10, 20, 30, 50}));
    EXPECT_FALSE(from_sdl_rect(nullptr));
}

class InitOpenGl : public testing::with_video {};

TEST_F(InitOpenGl, FailsWithoutOpenGlAndLeavesNothing) {
    // SDL's dummy video driver has no OpenGL: the window cannot be made.
    display_settings s(64, 48);
    s.calibrate({1024, 768});
    EXPECT_THROW(init_opengl(s), exception);
    EXPECT_EQ(capture_.texts().back(), "Failed to open window.");
    EXPECT_EQ(sdl::live_windows(), 0);
    EXPECT_EQ(sdl::live_gl_contexts(), 0);
}

}  // namespace
}  // namespace tarvine::glimmora
