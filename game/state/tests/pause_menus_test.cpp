// The menus over the running game: the pause menu's title, and the death menu that a key opens
// over the heroine once she has died, played tick by tick with the player's commands of the game.

#include "game/state/pause_menus.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "game/state/game_interaction.hpp"
#include "game/state/player_commands.hpp"
#include "game/ui/tests/loop_test_support.hpp"
#include "game/world/heroine/player.hpp"
#include "game/world/tests/cell_level.hpp"
#include "game/world/tests/game_run.hpp"
#include "tarvine/libs/sdl/sdl_key_codes.hpp"

namespace tarvine::corvel {
namespace {

TEST(PauseMenuTitle, NamesChapterAndDifficulty) {
    EXPECT_EQ(pause_menu_title(0, 0), "Chapter I - Easy");
    EXPECT_EQ(pause_menu_title(6, 2), "Chapter VII - Hard");
    EXPECT_EQ(pause_menu_title(1, 1), "Chapter II - Normal");
    EXPECT_EQ(pause_menu_title(7, -1), "Chapter ? - ?");
    EXPECT_EQ(pause_menu_title(-1, 3), "Chapter ? - ?");
}

// She enters by door 2 above a pool two cells deep, and drowns in it.
std::shared_ptr<const Level> pause_menus_pool() {
    return testing::cell_level({
        "....................",
        "....................",
        ".........2..........",
        "########~~~~########",
        "########~~~~########",
        "####################",
    });
}

TEST(DeathMenu, AKeyOpensItOverTheHeroinesGibsAndTryAgainGoesBack) {
    testing::in_running_game([](testing::fake_clock& clock) {
        int restores = 0;
        game_hooks hooks;
        hooks.find_level = [](const std::string&) { return pause_menus_pool(); };
        hooks.make_player = create_player;
        hooks.auto_save = [] {};
        hooks.restore_snapshot = [&restores] { ++restores; };
        player_commands commands(the_game(), hooks);
        testing::game_run run(hooks, [&commands] { commands.run(); });
        run.state().points() = {2, 2, 10, 10};
        ASSERT_TRUE(run.runner().change_level("pool", 2));
        const boost::intrusive_ptr<Player> her(&dynamic_cast<Player&>(*run.state().get_player()));
        run.tick_until([&] { return run.state().points().hp == 0; }, 200);
        // Drowning bursts her into gibs at once, and the game lets her go.
        EXPECT_TRUE(her->is_dead());
        EXPECT_FALSE(her->active());
        // A key opens the death menu; its first entry tries again.
        clock.script = {testing::release(sdl::key_up)};
        clock.script.resize(42);
        clock.script.push_back(testing::press(sdl::key_return));
        clock.script.push_back(testing::release(sdl::key_return));
        run.hold(sdl::key_up);
        run.tick();
        EXPECT_EQ(restores, 1);
    });
}

}  // namespace
}  // namespace tarvine::corvel
