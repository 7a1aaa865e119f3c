// Speech bubbles in the running game: one goes with its speaker, and one asking a question is drawn
// over the demo street. How the player's keys answer a bubble instead of commanding the game is
// the game's own (game/state/tests/speech_test.cpp).

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "game/gfx/tests/canvas_picture.hpp"
#include "game/level/level.hpp"
#include "game/ui/font.hpp"
#include "game/ui/tests/demo_data.hpp"
#include "game/ui/tests/font_fixtures.hpp"
#include "game/ui/tests/loop_test_support.hpp"
#include "game/world/entities/speech_bubble.hpp"
#include "game/world/stage/level_drawing.hpp"
#include "game/world/tests/box_entity.hpp"
#include "game/world/tests/game_run.hpp"
#include "game/world/tests/level_fixture.hpp"
#include "game/world/tests/self_script.hpp"
#include "tarvine/testing/golden_picture.hpp"
#include "tarvine/testing/temp_dir.hpp"
#include "tarvine/testing/test_support.hpp"

namespace tarvine::corvel {
namespace {

using testing::box_entity;

// Notes the outcomes it is told.
class speech_ear final : public box_entity {
public:
    using box_entity::box_entity;

    void notify(std::int32_t a, std::int32_t b) override { told.push_back({a, b}); }

    std::vector<std::pair<std::int32_t, std::int32_t>> told;
};

// The game's own levels and saving switched off, with a player that draws nothing.
world_hooks speech_box_player_hooks() {
    world_hooks hooks = testing::unsaved_world_hooks();
    hooks.make_player = [](std::int32_t x, std::int32_t y, std::int32_t) -> entity_ref {
        return new box_entity(x, y);
    };
    return hooks;
}

// A bubble whose speaker dies is told to the one it was for as dismissed, and goes with it; in a
// child, as it plays in the program's one game.
TEST(SpeechInTheRunningGame, BubbleGoesWithItsSpeaker) {
    testing::mount_demo_data();
    TARVINE_IN_CHILD_PROCESS({
        world_hooks hooks = speech_box_player_hooks();
        hooks.find_level = [](const std::string&) {
            return testing::room_of(
                "room hall:\n    layer ground primary\n    door 2 inn 0 entry right\n",
                {{"ground", testing::plain_map(100, 20, 32, {{3, 10, 18}})}});
        };
        testing::game_run run(hooks);
        game& state = run.state();
        run.runner().change_level("caves/hall", 2);
        state.points().hp = 10;
        const boost::intrusive_ptr<box_entity> speaker = new box_entity(200, 330);
        const boost::intrusive_ptr<speech_ear> ear = new speech_ear(150, 330);
        state.add_object(speaker);
        state.add_object(ear);
        EXPECT_EQ(testing::run_as(speaker, "self.speak(\"Hello there\", 0xffff80, arg, 3)",
                                  value(ear.get())),
                  "0");
        ASSERT_EQ(state.speech_bubbles().size(), 1u);
        run.ticks(2);
        EXPECT_EQ(state.speech_bubbles()[0]->counter(), 2);
        EXPECT_EQ(testing::run_as(speaker, "self.die()"), "0");
        run.tick();
        EXPECT_TRUE(state.speech_bubbles().empty());
        EXPECT_EQ(ear->told, (std::vector<std::pair<std::int32_t, std::int32_t>>{{3, -1}}));
    });
}

// The street with a bubble asking a question, its whole text shown and the menu under it; the
// speaker stands on the right half of the picture, so the box extends to its left with the tail
// at its right end, above it.
TEST(SpeechPictures, QuestionWithItsMenuOverTheStreet) {
    testing::mount_demo_data();
    const tarvine::testing::temp_dir dir;
    TARVINE_IN_CHILD_PROCESS({
        // The street's entry handler reads the game's settings.
        ASSERT_NO_FATAL_FAILURE(testing::use_child_user_data_dir(dir.path()));
        default_font_name = "VeraSeBd.ttf";
        testing::game_run run(speech_box_player_hooks());
        game& state = run.state();
        run.runner().change_level("demo/street", 0);
        state.set_frame(0);  // the layers that drift with time stand at their start
        state.points() = {30, 40, 10, 20};
        const boost::intrusive_ptr<box_entity> speaker =
            new box_entity(state.view_x() + 420, state.view_y() + 300);
        state.add_object(speaker);
        EXPECT_EQ(testing::run_as(
                      speaker,
                      "self.speak(\"Are you looking for the cellar? It is dark down there.\", "
                      "0xffe080, self, 1, \"Yes, show me the way\", \"No, thank you\")"),
                  "0");
        const speech_bubble& bubble = *state.speech_bubbles().at(0);
        while (bubble.phase() == speech_bubble::typing)
            state.update_speech_bubbles();
        // The menu pointer's animation follows the clock: a standing one shows its first frame.
        const testing::fake_clock clock;
        testing::canvas_target target;
        // The level alone, with the bubbles it draws last: the bars over it are not what this
        // picture is about.
        draw_level(*state.get_current_level(), state, run.doors(),
                   run.frame().make_draw_context(256), [] {});
        tarvine::testing::expect_picture(
            std::filesystem::path(TARVINE_TEST_DATA_DIR) / "speech_bubble_menu.png",
            target.bitmap());
    });
}

}  // namespace
}  // namespace tarvine::corvel
