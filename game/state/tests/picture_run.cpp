/*
 * Runs a screen's drawing code in a child process and checks what it leaves on the canvas; the run
 * set-up nests inside the child set-up, so the SDL instance and the clock exist only in the child.
 */
#include "game/state/tests/picture_run.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "game/gfx/display.hpp"
#include "game/gfx/sdl_instance.hpp"
#include "game/input/quit_exception.hpp"
#include "game/ui/font.hpp"
#include "game/ui/tests/demo_data.hpp"
#include "game/ui/tests/font_fixtures.hpp"
#include "tarvine/glimmora/bitmap.hpp"
#include "tarvine/glimmora/render_context.hpp"
#include "tarvine/libs/sdl/sdl_event.hpp"
#include "tarvine/testing/golden_picture.hpp"
#include "tarvine/testing/temp_dir.hpp"
#include "tarvine/testing/test_support.hpp"

namespace tarvine::corvel::testing {

void in_picture_child(const std::function<void()>& body) {
    mount_demo_data();
    const tarvine::testing::temp_dir dir;
    // A fatal failure while setting the user directory returns before the body runs.
    TARVINE_IN_CHILD_PROCESS({
        ASSERT_NO_FATAL_FAILURE(use_child_user_data_dir(dir.path()));
        default_font_name = "VeraSeBd.ttf";
        body();
    });
}

void in_picture_run(const std::function<void(fake_clock&)>& body) {
    in_picture_child([&] {
        sdl_instance sdl;
        fake_clock clock;
        clock.advance_per_read = 3;
        body(clock);
    });
}

void expect_last_frame(fake_clock& clock, std::size_t idle, const std::function<void()>& screen,
                       const std::string& name) {
    const canvas_target target;
    glimmora::bitmap window(640, 480);
    display::window_context = glimmora::render_context(window);
    // Resizing appends empty batches after the keys: 5 batches with an idle of 10 make 15, and the
    // quit event becomes the 16th.
    clock.script.resize(clock.script.size() + idle);
    sdl::event quit;
    quit.type = sdl::event_type::quit;
    clock.script.push_back({quit});
    // A screen that returns by itself, without throwing, fails here, yet its picture is still
    // compared.
    EXPECT_THROW(screen(), quit_exception) << name;
    // A canvas of another size ends the check before the comparison.
    ASSERT_EQ(target.bitmap().size(), (glimmora::point{640, 480})) << name;
    tarvine::testing::expect_picture(std::filesystem::path(TARVINE_TEST_DATA_DIR) / (name + ".png"),
                                     target.bitmap());
}

}  // namespace tarvine::corvel::testing
