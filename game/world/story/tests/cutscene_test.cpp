/*
 * Runs short scripts against the shared game object and checks what they leave in it: objects,
 * speech bubbles, level, view, and the log. Most tests call step directly, where one call is one
 * tick and commands run until one of them waits; the preview test goes through update instead,
 * because pausing and restarting depend on input. The fixture mounts the demo data first and
 * empties the game after each test.
 */
#include "game/world/story/cutscene.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "game/gfx/display.hpp"
#include "game/input/input.hpp"
#include "game/ui/tests/demo_data.hpp"
#include "game/world/entities/game.hpp"
#include "game/world/entities/speech_bubble.hpp"
#include "tarvine/glimmora/bitmap.hpp"
#include "tarvine/glimmora/render_context.hpp"
#include "tarvine/testing/log_capture.hpp"

namespace tarvine::corvel {
namespace {

class CutsceneStep : public ::testing::Test {
protected:
    void SetUp() override { testing::mount_demo_data(); }
    // the_game() outlives a test, so objects, level and view left behind would change the starting
    // state of the next one.
    void TearDown() override {
        the_game().end_game();
        the_game().set_current_level(nullptr);
        the_game().set_view(0, 0);
    }

    // The pixel positions of the active objects after each of `ticks` steps.
    static std::vector<std::vector<std::pair<std::int32_t, std::int32_t>>> positions(
        CutsceneInteraction& cutscene, int ticks) {
        std::vector<std::vector<std::pair<std::int32_t, std::int32_t>>> all;
        for (int i = 0; i < ticks; ++i) {
            // Positions are read after the step, so each entry holds the commands of that tick and
            // the movement that followed them.
            cutscene.step();
            auto& now = all.emplace_back();
            for (const entity_ref& e : the_game().get_objects())
                now.emplace_back(e->left(), e->top());
        }
        return all;
    }
};

using places = std::vector<std::vector<std::pair<std::int32_t, std::int32_t>>>;

// Commands run until one waits; "advance 0" waits for nothing, an actor with a velocity moves
// every tick, "move" jumps and two actors of one identifier answer together.
TEST_F(CutsceneStep, ActorsMoveTickByTick) {
    CutsceneInteraction cutscene(
        "create a 10 20 quest_ondrel_walk 0 1 0\n"
        "create a 50 20 quest_ondrel_walk 0\n"
        "advance 0\n"
        "advance\n"
        "# a comment, then a blank line\n"
        "\n"
        "move a 3 0\n"
        "set_velocity a 0 2\n"
        "advance 2\n"
        "kill a\n",
        false, the_game());
    // Actor a starts at 10 with velocity 1, so the first tick ends at 11. The second adds the jump
    // of 3 and the new velocity of 2 downwards: 14, 22. The third, still inside "advance 2", only
    // adds the velocity: 14, 24. The second actor starts with no velocity and gets the same jump
    // and velocity from 50, 20.
    const places moved = positions(cutscene, 3);
    EXPECT_EQ(moved, (places{{{11, 20}, {50, 20}}, {{14, 22}, {53, 22}}, {{14, 24}, {53, 24}}}));
    EXPECT_FALSE(cutscene.ended());
    // The end of the script ends the tick at once: nobody moves.
    cutscene.step();
    // The wait is over on the fourth step, so "kill a" runs and removes both actors before the end
    // is found.
    EXPECT_TRUE(the_game().get_objects().empty());
    EXPECT_TRUE(cutscene.ended());
    EXPECT_EQ(cutscene.update(), 1) << "the end closes it outside preview";
}

TEST_F(CutsceneStep, MalformedCommandsAreLoggedAndSkipped) {
    log_capture log;
    // Nothing here waits, so a single step reaches the end. The 13 commands log 14 lines: "kill"
    // without an id reports the missing argument and then also looks up the empty identifier.
    CutsceneInteraction cutscene(
        "create a 1\nkill\nmove b 1 2\nset_view 3\nset_scroll 4 x\nspeak\nspeak a\n"
        "story_box\nfly a\nplay_sound\nplay_music\nset_appearance a\nlevel\n",
        false, the_game());
    cutscene.step();
    EXPECT_TRUE(cutscene.ended());
    EXPECT_EQ(log.texts(), (std::vector<std::string>{
                               "'create' needs id, x, y, tileset, n",
                               "'kill' needs id",
                               "Entity identifier not found: ''",
                               "Entity identifier not found: 'b'",
                               "'set_view' needs x, y",
                               "'set_scroll' needs x, y",
                               "'speak': expected speaker",
                               "'speak': expected color code",
                               "'story_box': expected color code",
                               "unknown cutscene command 'fly'",
                               "'play_sound': expected name of sound",
                               "'play_music': expected name of song",
                               "'set_appearance' needs id, tileset, n",
                               "'level' needs name",
                           }));
}

// A negative count would otherwise wait some four billion ticks.
TEST_F(CutsceneStep, NegativeAdvanceWaitsForNothing) {
    // One step has to pass the negative count and reach the text; the last "advance" then keeps
    // the script from ending.
    CutsceneInteraction cutscene("advance -5\nset_text [next]\nadvance\n", false, the_game());
    cutscene.step();
    EXPECT_EQ(cutscene.text_lines(), std::vector<std::string>{"next"});
}

TEST_F(CutsceneStep, TextsAreSplitAndReplaced) {
    // Both set_text commands run in the first tick, so only the second one's lines remain. The
    // bracket after clear_text is never closed: read as a text, it would swallow the "advance"
    // line as well.
    CutsceneInteraction cutscene(
        "set_text [old]\nset_text [The lamps of the street have gone out one by one tonight]\n"
        "advance\nclear_text [ignored\nadvance\n",
        false, the_game());
    cutscene.step();
    EXPECT_EQ(
        cutscene.text_lines(),
        (std::vector<std::string>{"The lamps of the street have gone out", "one by one tonight"}));
    cutscene.step();
    EXPECT_TRUE(cutscene.text_lines().empty());
}

// "speak *" gives one bubble without a speaker; "wait_speech" holds the script until it is
// gone, and a speaker that an actor identifier names speaks once per actor.
TEST_F(CutsceneStep, SpeechHoldsTheScript) {
    CutsceneInteraction cutscene(
        "create a 10 20 quest_ondrel_walk 0\ncreate a 90 20 quest_ondrel_walk 0\n"
        "speak a ffffff [Hi]\nadvance\n"
        "speak * ffffff [Hi]\nwait_speech\nset_text [after]\n",
        false, the_game());
    cutscene.step();
    // Two actors share the identifier a, so one "speak" opens two bubbles.
    EXPECT_EQ(the_game().speech_bubbles().size(), 2u);
    cutscene.step();
    // Asserted, since the next line indexes the first bubble.
    ASSERT_EQ(the_game().speech_bubbles().size(), 1u);
    EXPECT_EQ(the_game().speech_bubbles()[0]->speaker(), nullptr);
    // Counts from 1 for the step that opened the bubble.
    int ticks = 1;
    // The limit of 2000 turns a bubble that never goes away into a failed check instead of an
    // endless loop.
    for (; cutscene.text_lines().empty() && ticks < 2000; ++ticks)
        cutscene.step();
    EXPECT_EQ(cutscene.text_lines(), std::vector<std::string>{"after"});
    EXPECT_TRUE(the_game().speech_bubbles().empty());
    // Guards against a wait that lets go at once: the text must not appear within the first few
    // ticks.
    EXPECT_GT(ticks, 10);
}

// In preview the end pauses on the last picture instead of closing; jump pauses and goes on,
// fire starts the script again from its first line.
TEST_F(CutsceneStep, PreviewPausesAtTheEndJumpPausesAndFireRestarts) {
    CutsceneInteraction cutscene("set_text [one]\nadvance 3\nset_text [two]\nadvance 3\n", true,
                                 the_game());
    // Presses one action for exactly one update. The input is cleared before it, so nothing else
    // is held, and after it, so later plain updates do not see the press again.
    const auto update_pressing = [&](int action) {
        Input::clear_state();
        Input::set_source(action, 0, true);
        const int result = cutscene.update();
        Input::clear_state();
        return result;
    };
    EXPECT_EQ(cutscene.update(), 0);
    EXPECT_EQ(cutscene.text_lines(), std::vector<std::string>{"one"});
    EXPECT_EQ(update_pressing(Input::jump), 0);
    // Asserted because the checks that follow mean nothing unless the preview stands still.
    ASSERT_TRUE(cutscene.paused()) << "jump did not pause the preview";
    const std::int32_t paused_at = cutscene.tick();
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(cutscene.update(), 0);
    EXPECT_EQ(cutscene.tick(), paused_at) << "the paused preview went on";
    EXPECT_EQ(update_pressing(Input::jump), 0);
    EXPECT_FALSE(cutscene.paused());
    // The update that ends the pause also runs a tick, so the count has moved on without a further
    // call.
    EXPECT_GT(cutscene.tick(), paused_at);
    // The two waits of 3 ticks are over well within 20 updates; the limit only keeps a script that
    // never ends from looping forever.
    for (int i = 0; i < 20 && !cutscene.ended(); ++i)
        EXPECT_EQ(cutscene.update(), 0) << "the end closed the preview";
    EXPECT_TRUE(cutscene.ended());
    EXPECT_TRUE(cutscene.paused()) << "the end did not pause the preview";
    EXPECT_EQ(cutscene.text_lines(), std::vector<std::string>{"two"});
    // After the end, a plain update neither closes the preview nor starts it again.
    EXPECT_EQ(cutscene.update(), 0);
    EXPECT_EQ(update_pressing(Input::fire), 0);
    EXPECT_FALSE(cutscene.paused());
    EXPECT_FALSE(cutscene.ended()) << "fire did not start the script again";
    // The same update that restarts the script runs its first tick, so the first text is already
    // back.
    EXPECT_EQ(cutscene.text_lines(), std::vector<std::string>{"one"});
}

TEST_F(CutsceneStep, LevelAndViewCommands) {
    log_capture log;
    CutsceneInteraction cutscene(
        "level demo/street 64 32\nset_scroll 2 -1\nadvance\nlevel street\nadvance\n", false,
        the_game());
    cutscene.step();
    ASSERT_NE(the_game().get_current_level(), nullptr);
    // The level command puts the view at 64, 32 and one tick of scrolling adds 2, -1, giving 66,
    // 31.
    EXPECT_EQ(the_game().view_x(), 66);
    EXPECT_EQ(the_game().view_y(), 31);
    cutscene.step();
    EXPECT_EQ(the_game().get_current_level(), nullptr) << "a name without its area";
    // Without coordinates the level command puts the view back to 0, and the scroll set earlier
    // keeps running: 0 + 2 = 2.
    EXPECT_EQ(the_game().view_x(), 2);
    EXPECT_EQ(log.lines().back().text, "Level does not exist: 'street'");
}

// A level, tile set or tile that the data lacks costs its command one line, and the scene goes
// on; before, the level's error or the first frame's draw of the picture ended the program.
TEST_F(CutsceneStep, WhatTheDataLacksCostsItsCommandALine) {
    // Drawing needs a target, so the display is pointed at a bitmap of the test's own.
    glimmora::bitmap canvas(640, 480);
    display::set_contexts(glimmora::render_context(canvas));
    log_capture log;
    // The first level can be shown and the next two cannot, which leaves no level. Of the three
    // creates only b has both a tile set and a tile, so one object remains, and the failed
    // set_appearance must leave it drawable.
    CutsceneInteraction cutscene(
        "level demo/street\nlevel demo/nowhere\nlevel caves/hall\n"
        "create a 1 2 no_such_set 0\ncreate b 1 2 quest_ondrel_walk 0\n"
        "create c 1 2 quest_ondrel_walk 99999\nset_appearance b no_such_set 3\nadvance\n",
        false, the_game());
    ASSERT_NO_THROW(cutscene.step()) << "a level or picture the data lacks ends the scene";
    EXPECT_EQ(the_game().get_current_level(), nullptr) << "the scene shows a level it cannot";
    EXPECT_EQ(the_game().get_objects().size(), 1u) << "an actor without a picture was made";
    EXPECT_NO_THROW(cutscene.draw(0)) << "a picture the data lacks ends the scene at its draw";
    // The tile sets log their own lines too; these are the scene's.
    std::vector<std::string> logged = log.texts_from(4);
    // Keeps the lines that begin with a quoted command name.
    std::erase_if(logged, [](const std::string& line) { return !line.starts_with("'"); });
    // In script order. Only the beginnings are compared, because what follows the last colon is
    // the text of the underlying error.
    const std::vector<std::string> starts = {
        "'level': cannot show level 'demo/nowhere': Room not found in area: 'nowhere'",
        "'level': cannot show level 'caves/hall': ",
        "'create': no picture 0 of 'no_such_set': ",
        "'create': no picture 99999 of 'quest_ondrel_walk': ",
        "'set_appearance': no picture 3 of 'no_such_set': ",
    };
    // Asserted so that the loop below cannot index past the logged lines.
    ASSERT_EQ(logged.size(), starts.size()) << ::testing::PrintToString(logged);
    for (std::size_t i = 0; i < starts.size(); ++i)
        EXPECT_TRUE(logged[i].starts_with(starts[i])) << logged[i];
    // The display's contexts are shared by the whole program, so they are emptied here before the
    // local bitmap goes out of scope.
    display::window_context = {};
    display::canvas = {};
}

}  // namespace
}  // namespace tarvine::corvel
