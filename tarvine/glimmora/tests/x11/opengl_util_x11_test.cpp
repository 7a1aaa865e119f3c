// Runs under Xvfb with SDL's X11 video driver: OpenGL needs a real server.

#include "tarvine/glimmora/opengl_util.hpp"

#include <gtest/gtest.h>

#include <GL/glew.h>

#include <string>
#include <vector>

#include "tarvine/glimmora/display_settings.hpp"
#include "tarvine/glimmora/exception.hpp"
#include "tarvine/glimmora/tests/display_test_support.hpp"
#include "tarvine/libs/sdl/sdl_testing.hpp"
#include "tarvine/testing/log_capture.hpp"

namespace tarvine::glimmora {
namespace {

// The tests take SDL's video set-up and the log capture `capture_` from the base, so nothing is
// added here.
class OpenGlWindow : public testing::with_video {};

TEST_F(OpenGlWindow, InitOpenGlMakesACurrentContextWithTheFixedState) {
    display_settings s(320, 240);
    s.title = "GL";
    s.calibrate({1024, 768});
    {
        // `made` lives in an inner scope so that leaving it releases the window and the context;
        // the two counts after the scope then have to fall from one to zero.
        const opengl_window made = init_opengl(s);
        ASSERT_TRUE(made.first);
        ASSERT_TRUE(made.second);
        EXPECT_EQ(sdl::live_windows(), 1);
        EXPECT_EQ(sdl::live_gl_contexts(), 1);
        EXPECT_NE(glGetString(GL_VERSION), nullptr);
        EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
        EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
        GLint viewport[4] = {};
        glGetIntegerv(GL_VIEWPORT, viewport);
        // The viewport has to cover the 320 by 240 asked for, not the 1024 by 768 given to
        // calibrate().
        EXPECT_EQ(std::vector<GLint>(viewport, viewport + 4), (std::vector<GLint>{0, 0, 320, 240}));
        // False means that no error was pending, neither from init_opengl() nor from the queries
        // above.
        EXPECT_FALSE(log_opengl_errors("set-up"));
    }
    EXPECT_EQ(sdl::live_windows(), 0);
    EXPECT_EQ(sdl::live_gl_contexts(), 0);
}

TEST_F(OpenGlWindow, TheWindowReadsBackTheChannelsItWasClearedTo) {
    // Each channel in its place: an earlier build saw them shifted on Mesa's software
    // rasteriser.
    display_settings s(16, 16);
    s.calibrate({1024, 768});
    const opengl_window made = init_opengl(s);
    glClearColor(1.0f, 0.5f, 0.25f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    unsigned char rgba[4] = {};
    glReadPixels(3, 3, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    // With eight bits a channel, 0.5 * 255 = 127.5 reads back as 128 and 0.25 * 255 = 63.75 as 64.
    // Four different colour values would be needed to pin alpha too, but red, green and blue all
    // differ, so a swap among them shows.
    EXPECT_EQ(std::vector<int>(rgba, rgba + 4), (std::vector<int>{255, 128, 64, 255}));
}

TEST_F(OpenGlWindow, RealErrorsGiveTheTableLines) {
    display_settings s(64, 48);
    s.calibrate({1024, 768});
    const opengl_window made = init_opengl(s);
    // Lines logged during set-up are dropped, since the test counts the captured lines exactly.
    capture_.clear();

    // Mesa keeps one error until it is read, so each call is read on its own.
    glEnable(0);
    EXPECT_TRUE(log_opengl_errors("enable"));
    glViewport(0, 0, -1, -1);
    EXPECT_TRUE(log_opengl_errors("viewport:"));
    // The call before has read the error, so the same question now finds nothing.
    EXPECT_FALSE(log_opengl_errors("viewport:"));
    glEnable(0);
    EXPECT_THROW(log_opengl_errors_and_throw(nullptr), exception);
    EXPECT_NO_THROW(log_opengl_errors_and_throw(nullptr));

    // Five checks ran, but the two that found no error logged nothing, which leaves three lines.
    const std::vector<log_capture::captured_line> lines = capture_.lines();
    ASSERT_EQ(lines.size(), 3u);
    for (const auto& line : lines)
        EXPECT_EQ(line.level, 4);
    EXPECT_EQ(lines[0].text, "enable: Invalid enum.");
    // The prefix was passed with its own colon and the logger adds another, hence two.
    EXPECT_EQ(lines[1].text, "viewport:: Invalid value.");
    // A null prefix gives the general wording, and the line is logged before the exception leaves.
    EXPECT_EQ(lines[2].text, "OpenGL error: Invalid enum.");
}

TEST_F(OpenGlWindow, AFailedContextLeavesNoWindow) {
    display_settings s(64, 48);
    s.calibrate({1024, 768});
    // One context creation fails; the window count below then shows that init_opengl() leaves no
    // window behind when it throws.
    sdl::inject_failures(sdl::creation::gl_context, 1);
    EXPECT_THROW(init_opengl(s), exception);
    EXPECT_EQ(capture_.texts().back(), "Failed to create OpenGL context.");
    EXPECT_EQ(sdl::live_windows(), 0);
    EXPECT_EQ(sdl::live_gl_contexts(), 0);
}

}  // namespace
}  // namespace tarvine::glimmora
