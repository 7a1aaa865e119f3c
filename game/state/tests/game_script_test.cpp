#include "game/state/game_script.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/script/generic_execution_context.hpp"
#include "game/state/new_game.hpp"
#include "game/state/saved_game.hpp"
#include "game/ui/tests/demo_data.hpp"
#include "game/world/tests/script_world.hpp"
#include "tarvine/testing/log_capture.hpp"

namespace tarvine::corvel {
namespace {

// The new-game handler's result, or -1 without one.
std::int32_t new_game_result(const game_script& script) {
    if (!script.new_game())
        return -1;
    GenericExecutionContext context(nullptr, value(0));
    return script.new_game()->run(context, {}).integer;
}

TEST(GameScript, ReadsTheNewGameHandlerPastBadEntries) {
    const std::string at = " [File: 'game.txt' ";
    struct script_case {
        const char* text;
        std::int32_t result;
        std::vector<std::string> logged;
    };
    const script_case cases[] = {
        {"on new_game:\n    return 7\n", 7, {}},
        {"", -1, {}},
        // A later entry replaces an earlier one.
        {"on new_game:\n    return 1\non new_game:\n    return 2\n", 2, {}},
        {"on start:\n    return 1\non new_game:\n    return 3\n",
         3,
         {"Parse error on WORD ('start')" + at +
          "Line: 1 Column: 4]: Illegal event name: 'start'"}},
        {"begin new_game:\n    return 1\non new_game:\n    return 4\n",
         4,
         {"Parse error on WORD ('begin')" + at + "Line: 1 Column: 1]: expected keyword 'on'"}},
        // An entry without its ":" costs itself and its block.
        {"on new_game\n    return 1\non new_game:\n    return 5\n",
         5,
         {"Parse error on NEWLINE" + at + "Line: 2 Column: 1]: expected symbol ':'"}},
    };
    for (const script_case& c : cases) {
        SCOPED_TRACE(c.text);
        log_capture log;
        const game_script script(c.text);
        EXPECT_EQ(new_game_result(script), c.result);
        EXPECT_EQ(log.texts_from(4), c.logged);
    }
}

// A damaged file's errors fill a page of the log, then one line counts the rest; the entries
// between them are still read.
TEST(GameScript, AFilesErrorsPastAHundredAreCounted) {
    std::string text;
    for (int i = 0; i < 150; ++i)
        text += "x )\non new_game:\n    return " + std::to_string(i) + "\n";
    log_capture log;
    const game_script script(text);
    EXPECT_EQ(new_game_result(script), 149);
    const std::vector<std::string> logged = log.texts_from(4);
    ASSERT_EQ(logged.size(), 101u) << "a damaged file's errors were logged without bound";
    EXPECT_EQ(logged.back(), "... and 200 more errors in game.txt");
}

// A "game.txt" whose new game asks for no level, or takes back the level it asked for, sends
// the player back to the title: the log says why.
TEST(GameScript, ANewGameThatEntersNoLevelIsLoggedAndEndsTheGame) {
    testing::mount_demo_data();  // the new game's inventory reads the item table
    for (const char* handler : {"on new_game:\n    return 0\n",
                                "on new_game:\n    enter_level(\"demo/street\", 1)\n"
                                "    enter_level(\"\", 0)\n"}) {
        SCOPED_TRACE(handler);
        game state;
        const testing::script_world world(state);
        saved_games saves(state, [](const std::string&) { return nullptr; });
        reset_for_new_game(state, 1, 0);
        log_capture log;
        EXPECT_EQ(new_game_result(game_script(handler)), 0);
        start_new_game(state, saves, game_hooks{});
        EXPECT_TRUE(state.game_ended());
        EXPECT_EQ(log.texts_from(4),
                  std::vector<std::string>{"The new game enters no level: the new game's script "
                                           "in 'game.txt' ends with no level asked for by "
                                           "enter_level"});
    }
}

}  // namespace
}  // namespace tarvine::corvel
