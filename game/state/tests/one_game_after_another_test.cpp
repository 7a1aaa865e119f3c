// What one game leaves in the process never reaches the next: a player who ends a game at the
// title and starts or loads another plays it as if it were the program's first.

#include <gtest/gtest.h>

#include <cstdint>
#include <exception>
#include <string>
#include <vector>

#include "game/script/generic_execution_context.hpp"
#include "game/script/script_function.hpp"
#include "game/script/serialization/serializer.hpp"
#include "game/script/symbol_table.hpp"
#include "game/script/token.hpp"
#include "game/script/tokenizer.hpp"
#include "game/state/new_game.hpp"
#include "game/state/saved_game.hpp"
#include "game/state/tests/demo_game.hpp"
#include "game/state/tests/saved_game_play.hpp"
#include "game/ui/tests/loop_test_support.hpp"
#include "game/world/entities/game.hpp"
#include "tarvine/testing/bounded_child.hpp"
#include "tarvine/testing/temp_dir.hpp"

namespace tarvine::corvel {
namespace {

// Runs the text as a script of the game with no object of its own; an error stops it, as in the
// game.
void after_another_script(const std::string& text) {
    static const symbol_table table(false);
    std::vector<token> tokens;
    tokenize_script(text, tokens, "test");
    const script_function f = compile_function(table, tokens.data(), &tokens.back(), {});
    GenericExecutionContext context(nullptr, value());
    try {
        f.run(context, {});
    } catch (const std::exception&) {
    }
}

// The new game as "game.txt" starts it, in the level it asks for; false when none can be played.
bool after_another_new_game(game& state, testing::saved_game_play& play) {
    reset_for_new_game(state, 1, 0);
    run_new_game_script();
    state.points().hp = state.points().mhp;
    state.points().mp = state.points().mmp;
    const std::string level = state.pending_level_name();
    const std::int32_t entry = state.pending_entry();
    state.enter_level("", 0);
    return play.enter(level, entry) && state.get_player();
}

// Played for a while with keys held, then saved: what the game became. A number drawn from the
// game's random sequence, as monsters and spells draw, is saved too.
std::string after_another_played(game& state, testing::saved_game_play& play) {
    after_another_script("$drawn = rand(1000000)");
    play.run(30, 170);
    EXPECT_TRUE(state.in_progress());
    return testing::saved_form(state);
}

std::string after_another_new_game_played(game& state) {
    testing::saved_game_play play(state);
    if (!after_another_new_game(state, play))
        return "no new game";
    return after_another_played(state, play);
}

std::string after_another_loaded_and_played(game& state, const std::string& file) {
    testing::saved_game_play play(state);
    read_saved_game(state, file, get_level);
    return after_another_played(state, play);
}

// Another game played to the title, leaving behind what a game may: an overlay and a place
// name, speech, points and variables, a monster whose handler failed, the random sequence drawn
// on and faults logged once.
void another_game_to_the_title(game& state) {
    {
        testing::saved_game_play play(state);
        ASSERT_TRUE(after_another_new_game(state, play));
        after_another_script(
            "$player_shadow = 5\n$player_speed = 90\nset_flag(3)\nopen_door(2)\nmhp = 300\n"
            "set_overlay_text(\"From the game before\", 9000)\nset_room(\"Elsewhere\", 4)\n"
            "p = player()\nm = create_monster(p.x + 40, p.y, \"cre0704b\", [1])\n"
            "m.aux0 = [1, [2, \"three\"]]\nm.speak(\"Still here?\", 6000)\n"
            "create_monster(p.x - 40, p.y, \"toad\", 0)\nplayer_receive(\"GOLD_COIN\", 9)");
        play.run(10, 90);
        state.hint_time() = 500;
    }
    state.end_game();
}

// In a child: entering a level records the furthest chapter in the settings of a per-user
// directory of its own.
TEST(OneGameAfterAnother, ANewOrALoadedGamePlaysAsItDoesAlone) {
    const tarvine::testing::temp_dir dir;
    TARVINE_IN_BOUNDED_CHILD({}, {
        testing::use_child_user_data_dir(dir.path());
        game& state = testing::demo_game();
        const testing::unattended_world services(state);

        const std::string alone = after_another_new_game_played(state);
        const std::string loaded_alone = after_another_loaded_and_played(state, alone);
        state.end_game();

        another_game_to_the_title(state);
        const std::string after = after_another_new_game_played(state);
        EXPECT_EQ(after, alone) << "a new game started after another saved otherwise than alone, "
                                   "from byte "
                                << testing::first_difference(after, alone);
        state.end_game();

        another_game_to_the_title(state);
        const std::string loaded_after = after_another_loaded_and_played(state, alone);
        EXPECT_EQ(loaded_after, loaded_alone)
            << "a game loaded after another saved otherwise than alone, from byte "
            << testing::first_difference(loaded_after, loaded_alone);
        state.end_game();
    });
}

// The next numbers of the game's random sequence, as monsters and spells draw them.
std::vector<std::uint32_t> after_another_draws(game& state) {
    std::vector<std::uint32_t> drawn;
    for (int i = 0; i < 8; ++i)
        drawn.push_back(state.random(0));
    return drawn;
}

// A new game and a loaded one start the random sequence afresh, as they always did; going back to
// the snapshot after a death does not: the retry went through the very draws the heroine died of
// again, every time.
TEST(OneGameAfterAnother, TheRandomSequenceStartsWithAGameAndGoesOnThroughItsRetries) {
    const tarvine::testing::temp_dir dir;
    TARVINE_IN_BOUNDED_CHILD({}, {
        testing::use_child_user_data_dir(dir.path());
        game& state = testing::demo_game();
        const testing::unattended_world services(state);
        testing::saved_game_play play(state);
        ASSERT_TRUE(after_another_new_game(state, play));
        const std::string file = testing::saved_form(state);
        serializer snapshot("state_snapshot");
        serialize_state(state, snapshot);
        state.set_state_snapshot(snapshot.bytes());
        const std::vector<std::uint32_t> first = after_another_draws(state);

        state.points().hp = 0;
        ASSERT_TRUE(game_saves().restore_state_snapshot());
        EXPECT_NE(after_another_draws(state), first)
            << "the retry after a death replayed the random sequence";

        testing::saved_game_play again(state);
        ASSERT_TRUE(after_another_new_game(state, again));
        EXPECT_EQ(after_another_draws(state), first)
            << "a new game went on with the sequence of the game before";

        read_saved_game(state, file, get_level);
        const std::vector<std::uint32_t> loaded = after_another_draws(state);
        read_saved_game(state, file, get_level);
        EXPECT_EQ(after_another_draws(state), loaded)
            << "a loaded game went on with the sequence of the game before";
        state.end_game();
    });
}

}  // namespace
}  // namespace tarvine::corvel
