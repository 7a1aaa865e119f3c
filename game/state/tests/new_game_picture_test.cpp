// Pictures of the screens of a new game, drawn from the game's data by the software display
// driver: the name dialog with a name typed, the difficulty menu and the chapter menu.

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "game/gfx/display.hpp"
#include "game/gfx/sdl_instance.hpp"
#include "game/input/quit_exception.hpp"
#include "game/state/new_game.hpp"
#include "game/ui/font.hpp"
#include "game/ui/menu.hpp"
#include "game/ui/tests/demo_data.hpp"
#include "game/ui/tests/font_fixtures.hpp"
#include "game/ui/tests/loop_test_support.hpp"
#include "game/ui/window.hpp"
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
using testing::press;
using testing::release;
using testing::step_events;
using namespace testing::keys;

sdl::event typed(const char* text) {
    sdl::event e;
    e.type = sdl::event_type::text_input;
    e.text = text;
    return e;
}

sdl::event new_game_picture_quit_event() {
    sdl::event quit;
    quit.type = sdl::event_type::quit;
    return quit;
}

// Each menu takes keys once it has slid in, after the one before has slid out.
void then_return(std::deque<step_events>& keys) {
    keys.resize(keys.size() + 100);
    keys.push_back(press(return_key));
    keys.push_back(release(return_key));
}

// "Play game"'s menus as far as `returns` Returns take them, a name typed in the dialog, then
// the window closed once the next screen has slid in; the last frame is compared.
void expect_new_game_picture(const std::string& name, int returns) {
    testing::mount_demo_data();
    const tarvine::testing::temp_dir dir;
    TARVINE_IN_CHILD_PROCESS({
        set_user_data_dir(dir.path());
        default_font_name = "VeraSeBd.ttf";
        sdl_instance sdl;
        fake_clock clock;
        clock.advance_per_read = 3;
        testing::canvas_target target;
        // The end of each frame blanks the window, which here lies apart from the canvas, so
        // that the canvas keeps the last frame drawn.
        glimmora::bitmap window(640, 480);
        display::window_context = glimmora::render_context(window);
        then_return(clock.script);
        clock.script.resize(clock.script.size() + 60);
        clock.script.push_back({typed("Bob's game-2")});
        for (int i = 1; i < returns; ++i)
            then_return(clock.script);
        clock.script.resize(clock.script.size() + 100);
        clock.script.push_back({new_game_picture_quit_event()});
        EXPECT_THROW(play_game(), quit_exception);
        ASSERT_EQ(target.bitmap().size(), (glimmora::point{640, 480}));
        tarvine::testing::expect_picture(
            std::filesystem::path(TARVINE_TEST_DATA_DIR) / (name + ".png"), target.bitmap());
    });
}

TEST(NewGamePictures, TheNameDialogShowsTheTypedName) {
    expect_new_game_picture("new_game_name", 1);
}

TEST(NewGamePictures, TheDifficultyMenuSelectsNormal) {
    expect_new_game_picture("new_game_difficulty", 2);
}

// Only the first chapter can be chosen before any other has been reached.
TEST(NewGamePictures, TheChapterMenuGreysTheChaptersNotReached) {
    expect_new_game_picture("new_game_chapter", 3);
}

// With more saved games than the canvas holds, "Play game"'s list shows those that fit and
// follows the selection: Up from "New Game" goes to the last saved game, at the bottom.
TEST(NewGamePictures, TheSavedGamesListScrollsToTheSelection) {
    testing::mount_demo_data();
    const tarvine::testing::temp_dir dir;
    for (int n = 1; n <= 40; ++n)
        std::ofstream(dir.path() / ("saved_game_" + std::to_string(n) + ".harrowmere_savegame"))
            << "listed by name only";
    TARVINE_IN_CHILD_PROCESS({
        set_user_data_dir(dir.path());
        default_font_name = "VeraSeBd.ttf";
        sdl_instance sdl;
        fake_clock clock;
        clock.advance_per_read = 3;
        testing::canvas_target target;
        glimmora::bitmap window(640, 480);
        display::window_context = glimmora::render_context(window);
        clock.script.resize(100);
        clock.script.push_back(press(up_key));
        clock.script.push_back(release(up_key));
        clock.script.resize(clock.script.size() + 10);
        clock.script.push_back({new_game_picture_quit_event()});
        EXPECT_THROW(play_game(), quit_exception);
        tarvine::testing::expect_picture(
            std::filesystem::path(TARVINE_TEST_DATA_DIR) / "play_game_scrolled.png",
            target.bitmap());

        // The window fits the canvas with its frame, and the list follows the selection both
        // ways.
        std::vector<std::string> texts{"New Game"};
        for (int n = 1; n <= 40; ++n)
            texts.push_back("saved game " + std::to_string(n));
        const MenuInteraction at_last("", menu(texts, 40));
        EXPECT_LE(at_last.height(), 480 - 32);
        const int shown = (at_last.height() - 2) / menu_line_height();
        EXPECT_EQ(at_last.first_shown(), 41 - shown);
        const MenuInteraction at_first("", menu(texts, 0));
        EXPECT_EQ(at_first.first_shown(), 0);
    });
}

}  // namespace
}  // namespace tarvine::corvel
