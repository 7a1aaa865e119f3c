// Pictures of the screens of a new game, drawn from the game's data by the software display
// driver: the name dialog with a name typed, the difficulty menu and the chapter menu.

#include <gtest/gtest.h>

#include <deque>

#include "game/state/new_game.hpp"
#include "game/state/tests/picture_run.hpp"
#include "game/ui/tests/loop_test_support.hpp"
#include "tarvine/libs/sdl/sdl_event.hpp"
#include "tarvine/libs/sdl/sdl_key_codes.hpp"

namespace tarvine::corvel {
namespace {

using testing::fake_clock;
using testing::press;
using testing::release;
using testing::step_events;

sdl::event typed(const char* text) {
    sdl::event e;
    e.type = sdl::event_type::text_input;
    e.text = text;
    return e;
}

// Each menu takes keys once it has slid in, after the one before has slid out.
void then_return(std::deque<step_events>& keys) {
    keys.resize(keys.size() + 100);
    keys.push_back(press(sdl::key_return));
    keys.push_back(release(sdl::key_return));
}

// "Play game"'s menus as far as `returns` Returns take them, a name typed in the dialog, then
// the window closed once the next screen has slid in; the last frame is compared.
void expect_new_game_picture(const std::string& name, int returns) {
    testing::in_picture_run([&](fake_clock& clock) {
        then_return(clock.script);
        clock.script.resize(clock.script.size() + 60);
        clock.script.push_back({typed("Bob's game-2")});
        for (int i = 1; i < returns; ++i)
            then_return(clock.script);
        testing::expect_last_frame(
            clock, 100, [] { play_game(); }, name);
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

}  // namespace
}  // namespace tarvine::corvel
