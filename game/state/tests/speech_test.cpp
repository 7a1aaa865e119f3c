// Speech bubbles in the running game: started by a script, typed out tick by tick on the real
// modal loop and answered with keys pushed into SDL's queue, which while someone speaks are the
// bubble's and command nothing else. The bubbles' own running-game tests are the world's
// (game/world/entities/tests/speech_in_game_test.cpp).

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "game/level/level.hpp"
#include "game/state/game_interaction.hpp"
#include "game/ui/tests/demo_data.hpp"
#include "game/ui/tests/loop_test_support.hpp"
#include "game/world/entities/speech_bubble.hpp"
#include "game/world/tests/box_entity.hpp"
#include "game/world/tests/level_fixture.hpp"
#include "game/world/tests/script_world.hpp"
#include "game/world/tests/self_script.hpp"
#include "tarvine/libs/sdl/sdl_key_codes.hpp"

namespace tarvine::corvel {
namespace {

using testing::box_entity;
using testing::press;
using testing::release;
using testing::step_events;

// Notes, at each of its updates, how far the game's first bubble has come, and ends the game
// once it is told the outcome.
class speech_talker final : public box_entity {
public:
    speech_talker(std::int32_t x, std::int32_t y, game& state) : box_entity(x, y), state_(state) {}

    void update() override {
        const speech_bubble_list& bubbles = state_.speech_bubbles();
        if (!bubbles.empty() && bubbles[0]->phase() == speech_bubble::typing)
            typed.push_back(bubbles[0]->counter());
    }
    void notify(std::int32_t a, std::int32_t b) override {
        told.push_back({a, b});
        state_.end_game();
    }

    std::vector<std::int32_t> typed;
    std::vector<std::pair<std::int32_t, std::int32_t>> told;

private:
    game& state_;
};

std::shared_ptr<const Level> speech_hall() {
    return testing::room_of("room hall:\n    layer ground primary\n    door 2 inn 0 entry right\n",
                            {{"ground", testing::plain_map(100, 20, 32, {{3, 10, 18}})}});
}

struct conversation {
    std::vector<std::int32_t> typed;
    std::vector<std::pair<std::int32_t, std::int32_t>> told;
    int auto_saves = 0;
    std::int32_t hint_time = 0;
};

// A talker beside the heroine asks a question with two answers while `keys` are pressed, one
// batch a step.
conversation talk(testing::fake_clock& clock, std::deque<step_events> keys) {
    clock.advance_per_read = 3;
    clock.script = std::move(keys);
    game& state = the_game();
    testing::script_world scripts(state);
    conversation seen;
    game_hooks hooks{{[](const std::string&) { return speech_hall(); },
                      [](std::int32_t x, std::int32_t y, std::int32_t) -> entity_ref {
                          return new box_entity(x, y);
                      },
                      {}},
                     [&seen] { ++seen.auto_saves; },
                     [] {},
                     {[](int) {}, [] {}, {}},
                     {}};
    level_doors doors;
    world_runner(state, hooks, doors).change_level("caves/hall", 2);
    state.points().hp = 10;
    const boost::intrusive_ptr<speech_talker> speaker = new speech_talker(200, 330, state);
    state.add_object(speaker);
    EXPECT_EQ(
        testing::run_as(speaker, "self.speak(\"Hello there\", 0xffff80, self, 7, \"Yes\", \"No\")"),
        "0");
    run_game(state, hooks);
    seen.typed = speaker->typed;
    seen.told = speaker->told;
    seen.hint_time = state.hint_time();
    state.end_game();
    return seen;
}

// The keys of `steps` after `idle` steps without any.
std::deque<step_events> speech_after(int idle, const std::vector<step_events>& steps) {
    std::deque<step_events> all(static_cast<std::size_t>(idle));
    all.insert(all.end(), steps.begin(), steps.end());
    return all;
}

TEST(SpeechInTheRunningGame, TypedOneCharacterATickThenAnswered) {
    testing::mount_demo_data();
    testing::run_with_fake_clock([](testing::fake_clock& clock) {
        // "5" would show the help hint, but while someone speaks the keys are the bubble's.
        const conversation seen = talk(clock, speech_after(2, {press('5'),
                                                               release('5'),
                                                               {},
                                                               {},
                                                               {},
                                                               {},
                                                               {},
                                                               {},
                                                               {},
                                                               {},
                                                               {},
                                                               {},
                                                               {},
                                                               {},
                                                               press(sdl::key_down),
                                                               release(sdl::key_down),
                                                               press(sdl::key_return),
                                                               release(sdl::key_return)}));
        ASSERT_FALSE(seen.typed.empty());
        for (std::size_t i = 1; i < seen.typed.size(); ++i)
            EXPECT_EQ(seen.typed[i], seen.typed[i - 1] + 1) << i;
        EXPECT_EQ(seen.typed.back(), 10);  // the 11th character ends the typing
        EXPECT_EQ(seen.told, (std::vector<std::pair<std::int32_t, std::int32_t>>{{7, 1}}));
        EXPECT_EQ(seen.hint_time, 0);
        EXPECT_EQ(seen.auto_saves, 0);
    });
}

TEST(SpeechInTheRunningGame, MenuActionDismissesWithoutOpeningThePauseMenu) {
    testing::mount_demo_data();
    testing::run_with_fake_clock([](testing::fake_clock& clock) {
        const conversation seen = talk(
            clock, speech_after(3, {press(sdl::key_escape), {}, {}, {}, release(sdl::key_escape)}));
        EXPECT_EQ(seen.told, (std::vector<std::pair<std::int32_t, std::int32_t>>{{7, -1}}));
        // The pause menu saves before it opens.
        EXPECT_EQ(seen.auto_saves, 0);
    });
}

}  // namespace
}  // namespace tarvine::corvel
