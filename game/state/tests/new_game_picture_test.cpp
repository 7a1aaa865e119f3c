// Pictures of the screens of "Play game", drawn from the game's data by the software display
// driver: the name dialog with a name typed, the difficulty menu and the chapter menu of a new
// game; the list of saved games, and the offer of a damaged one's backup. And the chapter menu
// taking a press made while it slides in, or while the difficulty menu slides away.

#include <gtest/gtest.h>

#include <deque>
#include <fstream>
#include <string>
#include <vector>

#include "game/script/serialization/serializer.hpp"
#include "game/state/new_game.hpp"
#include "game/state/program_services.hpp"
#include "game/state/saved_game_file.hpp"
#include "game/state/tests/picture_run.hpp"
#include "game/ui/menu.hpp"
#include "game/ui/tests/loop_test_support.hpp"
#include "game/ui/window.hpp"
#include "game/world/entities/game.hpp"
#include "game/world/play/world_kinds.hpp"
#include "tarvine/app/user_data.hpp"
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

// With more saved games than the canvas holds, "Play game"'s list shows those that fit and
// follows the selection: Up from "New Game" goes to the last saved game, at the bottom.
TEST(NewGamePictures, TheSavedGamesListScrollsToTheSelection) {
    testing::in_picture_run([](fake_clock& clock) {
        for (int n = 1; n <= 40; ++n)
            std::ofstream(native_user_data_dir() /
                          ("saved_game_" + std::to_string(n) + ".harrowmere_savegame"))
                << "listed by name only";
        clock.script.resize(100);
        clock.script.push_back(press(sdl::key_up));
        clock.script.push_back(release(sdl::key_up));
        testing::expect_last_frame(
            clock, 10, [] { play_game(); }, "play_game_scrolled");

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

// A damaged saved game chosen in "Play game" says why it cannot be loaded and, its backup
// being readable, offers "Load the older copy".
TEST(NewGamePictures, ADamagedSavedGameOffersItsBackup) {
    testing::in_picture_run([](fake_clock& clock) {
        const auto file = native_user_data_dir() / "Eta.harrowmere_savegame";
        std::ofstream(file) << "damaged";
        std::ofstream(file.string() + ".bak", std::ios::binary)
            << wrap_saved_game(serializer("savegame").bytes());
        clock.script.resize(100);
        clock.script.push_back(press(sdl::key_down));
        clock.script.push_back(release(sdl::key_down));
        then_return(clock.script);
        testing::expect_last_frame(
            clock, 100, [] { play_game(); }, "play_game_backup_offer");
    });
}

// A new game from "Play game": "New Game", the name "Wren" and "Normal" chosen with Return, then
// `after`, the batches after the one that lets go of that Return (the first is read 2 steps after
// the choice; the difficulty menu's slide out takes 34 steps, the chapter menu's slide in 39),
// and Escape long after, which would cancel a menu still open. The chapter menu must have taken
// a Return of `after` and started the game in the first chapter, in the street.
void expect_chapter_menu_takes_return(const std::vector<step_events>& after) {
    testing::in_picture_run([&](fake_clock& clock) {
        register_world_kinds();
        const program_services scripts;
        then_return(clock.script);  // "New Game"
        clock.script.resize(clock.script.size() + 60);
        clock.script.push_back({typed("Wren")});
        then_return(clock.script);  // the name
        then_return(clock.script);  // "Normal"
        clock.script.insert(clock.script.end(), after.begin(), after.end());
        clock.script.resize(clock.script.size() + 200);
        clock.script.push_back(press(sdl::key_escape));
        clock.script.push_back(release(sdl::key_escape));
        play_game();
        EXPECT_TRUE(the_game().in_progress()) << "the chapter menu lost the press";
        EXPECT_EQ(the_game().game_var("difficulty"), 1);
        EXPECT_EQ(the_game().game_var("chapter"), 0);
        EXPECT_EQ(the_game().current_level_name(), "demo/street");
        the_game().end_game();
    });
}

const sdl::event return_down = testing::key_event(sdl::key_return, true);
const sdl::event return_up = testing::key_event(sdl::key_return, false);

// Return pressed and let go within one poll while the chapter menu slides in starts the game once
// the menu stands still: the press is not lost to the slide, and is taken once.
TEST(NewGame, TheChapterMenuTakesAPressMadeWhileItSlidesIn) {
    std::vector<step_events> after(50);
    after.push_back({return_down, return_up});
    expect_chapter_menu_takes_return(after);
}

// Return pressed while the difficulty menu slides away after "Normal", before the chapter menu is
// made: no window has taken it yet, so the chapter menu does, once it stands still; held or let
// go, early or late in the slide.
TEST(NewGame, TheChapterMenuTakesAPressMadeWhileTheDifficultyMenuSlidesAway) {
    const struct {
        const char* name;
        std::vector<step_events> after;
    } cases[] = {
        {"pressed and let go in one step, 8 steps on",
         {{}, {}, {}, {}, {}, {return_down, return_up}}},
        {"pressed 12 steps on, let go 8 steps later",
         {{},
          {},
          {},
          {},
          {},
          {},
          {},
          {},
          {},
          {return_down},
          {},
          {},
          {},
          {},
          {},
          {},
          {},
          {return_up}}},
        {"pressed 27 steps on and held",
         [] {
             std::vector<step_events> keys(24);
             keys.push_back({return_down});
             keys.resize(keys.size() + 150);
             keys.push_back({return_up});
             return keys;
         }()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        expect_chapter_menu_takes_return(c.after);
    }
}

}  // namespace
}  // namespace tarvine::corvel
