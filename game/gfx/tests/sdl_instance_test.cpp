/*
 * Checks how an SDL instance starts, ends and runs its shut-down callbacks, judged mainly by the
 * text they log. The callback tests capture the log, let an sdl_instance go out of scope and
 * compare what its end wrote. current_sdl_instance and the list of callbacks are shared by the
 * whole process, so the instances live on the stack and none is left for the next test.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "game/gfx/sdl_instance.hpp"
#include "tarvine/testing/log_capture.hpp"
#include "tarvine/testing/scoped_environment.hpp"

namespace tarvine::corvel {
namespace {

// The lines of the shut-down, callbacks' own lines among them, in order.
std::vector<std::string> shutdown_lines(const log_capture& capture) {
    // Other log lines are dropped, so the message of a failed callback does not show up here. Each
    // kept line gets its level in front: level 2 with "callback A" becomes "2 callback A".
    std::vector<std::string> lines;
    for (const auto& l : capture.lines())
        if (l.text.starts_with("callback ") || l.text == "Shutting down SDL..." ||
            l.text == "SDL successfully shut down.")
            lines.push_back(std::to_string(l.level) + " " + l.text);
    return lines;
}

void callback_a() {
    log_message(2, "callback A");
}
void callback_b() {
    log_message(2, "callback B");
}
void callback_throws() {
    throw std::runtime_error("shut-down step failed");
}

TEST(SdlInstance, CallbacksRunNewestFirstBeforeSdlQuits) {
    log_capture capture;
    {
        sdl_instance sdl;
        EXPECT_EQ(current_sdl_instance, &sdl);
        add_shutdown_callback(&callback_a);
        add_shutdown_callback(&callback_b);
        capture.clear();
    }
    EXPECT_EQ(current_sdl_instance, nullptr);
    EXPECT_EQ(shutdown_lines(capture),
              (std::vector<std::string>{"2 callback B", "2 callback A", "2 Shutting down SDL...",
                                        "2 SDL successfully shut down."}));
}

TEST(SdlInstance, ThrowingCallbackIsLoggedAndTheRestStillRun) {
    log_capture capture;
    {
        sdl_instance sdl;
        add_shutdown_callback(&callback_a);
        add_shutdown_callback(&callback_throws);
        add_shutdown_callback(&callback_b);
        // The search for a level 4 line below reads the whole capture, so nothing from before the
        // shut-down may remain in it.
        capture.clear();
    }
    const auto lines = shutdown_lines(capture);
    // The four are callback B, callback A and SDL's two lines; the throwing callback between them
    // adds none. ASSERT ends the test here if lines are lacking, before the indexing below could
    // run past the end.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "2 callback B");
    EXPECT_EQ(lines[1], "2 callback A");
    EXPECT_EQ(lines[3], "2 SDL successfully shut down.");
    bool failure_logged = false;
    for (const auto& l : capture.lines())
        failure_logged |= l.level == 4 && l.text.find("shut-down step failed") != std::string::npos;
    EXPECT_TRUE(failure_logged);
    // SDL quit: it starts again from scratch.
    sdl_instance again;
    EXPECT_EQ(current_sdl_instance, &again);
}

TEST(SdlInstance, CallbackAddedWithoutAnInstanceRunsAtTheNextOnesEnd) {
    log_capture capture;
    // With no instance alive the callback is kept, not run. It then runs only once SDL's shut-down
    // has begun, so A lands between the two SDL lines although B, added under the instance, has
    // already run.
    add_shutdown_callback(&callback_a);
    EXPECT_EQ(shutdown_lines(capture), std::vector<std::string>{});
    {
        sdl_instance sdl;
        add_shutdown_callback(&callback_b);
        EXPECT_EQ(shutdown_lines(capture).size(), 0u);
        capture.clear();
    }
    EXPECT_EQ(shutdown_lines(capture),
              (std::vector<std::string>{"2 callback B", "2 Shutting down SDL...", "2 callback A",
                                        "2 SDL successfully shut down."}));
}

TEST(SdlInstance, StartFailureGivesSdlsText) {
    {
        // The driver name holds only inside this block, so that the second instance below can
        // start.
        const tarvine::testing::scoped_environment no_driver("SDL_VIDEODRIVER", "nonesuch");
        try {
            sdl_instance sdl;
            ADD_FAILURE() << "SDL started";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "Error initializing SDL: nonesuch not available");
        }
        // A constructor that throws gets no destructor call, so the pointer must not have been
        // left set to the dead object.
        EXPECT_EQ(current_sdl_instance, nullptr);
    }
    sdl_instance sdl;  // nothing of the failed start is left over
    EXPECT_EQ(current_sdl_instance, &sdl);
}

}  // namespace
}  // namespace tarvine::corvel
