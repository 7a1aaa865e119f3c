// Pictures of the title screen, drawn from the game's data by the software display driver.

#include <gtest/gtest.h>

#include <filesystem>

#include "game/gfx/display.hpp"
#include "game/gfx/sdl_instance.hpp"
#include "game/input/input.hpp"
#include "game/input/quit_exception.hpp"
#include "game/state/title.hpp"
#include "game/ui/font.hpp"
#include "game/ui/tests/demo_data.hpp"
#include "game/ui/tests/font_fixtures.hpp"
#include "game/ui/tests/loop_test_support.hpp"
#include "tarvine/app/user_data.hpp"
#include "tarvine/glimmora/bitmap.hpp"
#include "tarvine/glimmora/render_context.hpp"
#include "tarvine/libs/sdl/sdl_event.hpp"
#include "tarvine/testing/golden_picture.hpp"
#include "tarvine/testing/temp_dir.hpp"
#include "tarvine/testing/test_support.hpp"

namespace tarvine::corvel {
namespace {

using testing::fake_clock;

void expect_title_picture(const std::string& name, const glimmora::bitmap& drawn) {
    ASSERT_EQ(drawn.size(), (glimmora::point{640, 480})) << name;
    tarvine::testing::expect_picture(std::filesystem::path(TARVINE_TEST_DATA_DIR) / (name + ".png"),
                                     drawn);
}

// The game's data and its default font, in a child process with its own per-user directory.
void with_title_data(const std::function<void()>& body) {
    testing::mount_demo_data();
    const tarvine::testing::temp_dir dir;
    TARVINE_IN_CHILD_PROCESS({
        set_user_data_dir(dir.path());
        default_font_name = "VeraSeBd.ttf";
        body();
    });
}

// Ten seconds apart the cave has moved 156.25 pixels to the left.
TEST(TitlePictures, TheCaveScrollsWithTheClock) {
    with_title_data([] {
        fake_clock clock;
        testing::canvas_target target;
        const IntroInteraction title;
        title.draw();
        expect_title_picture("title", target.bitmap());
        const glimmora::bitmap first = target.bitmap();
        clock.now += 10'000;
        title.draw();
        expect_title_picture("title_10s_later", target.bitmap());
        EXPECT_NE(testing::first_difference(first, target.bitmap()), "");
    });
}

// The menu at its resting place over the title, as the loop draws it: the entries that cannot
// be chosen yet are greyed.
TEST(TitlePictures, TheMenuSlidesInWithEveryEntry) {
    with_title_data([] {
        sdl_instance sdl;
        fake_clock clock;
        clock.advance_per_read = 3;
        testing::canvas_target target;
        // The end of each frame blanks the window, which here lies apart from the canvas, so
        // that the canvas keeps the last frame drawn.
        glimmora::bitmap window(640, 480);
        display::window_context = glimmora::render_context(window);
        // Return opens the menu; once it has slid in, the window is closed.
        clock.script.push_back(testing::press(testing::keys::return_key));
        clock.script.resize(60);
        sdl::event quit;
        quit.type = sdl::event_type::quit;
        clock.script.push_back({quit});
        IntroInteraction title;
        EXPECT_THROW(run_interaction(title), quit_exception);
        expect_title_picture("title_menu", target.bitmap());
    });
}

}  // namespace
}  // namespace tarvine::corvel
