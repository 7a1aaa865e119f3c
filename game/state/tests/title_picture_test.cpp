// Pictures of the title screen, drawn from the game's data by the software display driver.

#include <gtest/gtest.h>

#include <filesystem>

#include "game/input/input.hpp"
#include "game/state/tests/picture_run.hpp"
#include "game/state/title.hpp"
#include "game/ui/tests/font_fixtures.hpp"
#include "game/ui/tests/loop_test_support.hpp"
#include "tarvine/app/platform.hpp"
#include "tarvine/glimmora/bitmap.hpp"
#include "tarvine/libs/sdl/sdl_key_codes.hpp"
#include "tarvine/testing/golden_picture.hpp"

namespace tarvine::corvel {
namespace {

using testing::fake_clock;

void expect_title_picture(const std::string& name, const glimmora::bitmap& drawn) {
    ASSERT_EQ(drawn.size(), (glimmora::point{640, 480})) << name;
    tarvine::testing::expect_picture(std::filesystem::path(TARVINE_TEST_DATA_DIR) / (name + ".png"),
                                     drawn);
}

// Ten seconds apart the cave has moved 156.25 pixels to the left.
TEST(TitlePictures, TheCaveScrollsWithTheClock) {
    testing::in_picture_child([] {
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
    testing::in_picture_run([](fake_clock& clock) {
        // Return opens the menu; once it has slid in, the window is closed.
        clock.script.push_back(testing::press(sdl::key_return));
        testing::expect_last_frame(
            clock, 59,
            [] {
                IntroInteraction title;
                run_interaction(title);
            },
            "title_menu");
    });
}

// "Visit Website" when nothing opened the page: the message says why and where the page is,
// over the title, before the game ends.
TEST(TitlePictures, AWebsiteThatCannotBeOpenedIsSaidOnScreen) {
    testing::in_picture_run([](fake_clock& clock) {
        set_program_launcher([](const std::vector<std::string>&) {
            return std::string("xdg-open ended with status 3");
        });
        clock.script.push_back(testing::press(sdl::key_return));
        clock.script.resize(41);
        clock.script.push_back(testing::release(sdl::key_return));
        for (const testing::step_events& keys : testing::choose_after(2))
            clock.script.push_back(keys);
        // The title's menu slides out, then the message slides in and stays.
        testing::expect_last_frame(
            clock, 150,
            [] {
                IntroInteraction title;
                run_interaction(title);
            },
            "title_website_failed");
        set_program_launcher({});
    });
}

}  // namespace
}  // namespace tarvine::corvel
