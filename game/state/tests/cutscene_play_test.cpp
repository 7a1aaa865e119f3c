// Cutscenes on the real modal loop with the demo data, a clock the test drives and keys pushed
// into SDL's queue: the intro and its skipping, a cutscene a level script plays in the middle of
// a game, and a picture of the intro's story box.

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <numeric>
#include <set>
#include <string>
#include <vector>

#include "game/gfx/tests/canvas_picture.hpp"
#include "game/gfx/tile_cache.hpp"
#include "game/input/input.hpp"
#include "game/level/level.hpp"
#include "game/level/level_library.hpp"
#include "game/screens/tests/screen_script.hpp"
#include "game/state/game_interaction.hpp"
#include "game/state/tests/picture_run.hpp"
#include "game/state/title.hpp"
#include "game/ui/interaction.hpp"
#include "game/ui/tests/demo_data.hpp"
#include "game/ui/tests/loop_test_support.hpp"
#include "game/world/story/cutscene.hpp"
#include "game/world/story/play_cutscene.hpp"
#include "game/world/tests/box_entity.hpp"
#include "game/world/tests/script_world.hpp"
#include "game/world/tests/self_script.hpp"
#include "tarvine/libs/sdl/sdl_event.hpp"
#include "tarvine/libs/sdl/sdl_key_codes.hpp"
#include "tarvine/testing/log_capture.hpp"

namespace tarvine::corvel {
namespace {

using testing::fake_clock;
using testing::press;
using testing::release;
using testing::step_events;

// `idle` steps without keys, then the keys.
std::deque<step_events> after(std::size_t idle, const std::vector<step_events>& keys) {
    std::deque<step_events> all(idle);
    all.insert(all.end(), keys.begin(), keys.end());
    return all;
}

bool logged(const log_capture& log, const std::string& text) {
    for (const auto& line : log.lines())
        if (line.text == text)
            return true;
    return false;
}

// Escape pressed and released a few times, far enough apart that one press comes after a box
// has slid away.
std::vector<step_events> escapes() {
    std::vector<step_events> keys;
    for (int i = 0; i < 4; ++i) {
        keys.push_back(press(sdl::key_escape));
        keys.push_back(release(sdl::key_escape));
        keys.resize(keys.size() + 60);
    }
    return keys;
}

// Return closes the story box; Escape follows once the street shows.
std::vector<step_events> street_then_escapes() {
    std::vector<step_events> keys{press(sdl::key_return), release(sdl::key_return)};
    keys.resize(60);
    const auto more = escapes();
    keys.insert(keys.end(), more.begin(), more.end());
    return keys;
}

struct intro_case {
    const char* name;
    std::deque<step_events> keys;
    bool reached_street;
};

// ESC ends the intro wherever it is; Return only closes its story box, after which the heroine
// walks into the street.
TEST(IntroCutscene, PlaysUntilEscapeSkipsIt) {
    testing::mount_demo_data();
    const std::vector<intro_case> cases = {
        {"during the opening text", after(5, escapes()), false},
        {"in the story box", after(150, escapes()), false},
        {"in the street", after(150, street_then_escapes()), true},
    };
    for (const intro_case& c : cases)
        testing::run_with_fake_clock([&](fake_clock& clock) {
            // A step of the loop at least a tick long, so that no press falls between ticks.
            clock.advance_per_read = 20;
            clock.script = c.keys;
            // An intro that never ends fails here, ten minutes of the clock on.
            clock.deadline = clock.now + 600'000;
            // The street shows by its map's loading, which an earlier test of the process may
            // have left cached.
            forget_levels_and_areas();
            clear_tile_caches();
            log_capture log;
            game& state = the_game();
            play_cutscene("intro", false);
            EXPECT_TRUE(interaction_stack().empty()) << c.name;
            EXPECT_EQ(logged(log, "Loading tile map demo_street..."), c.reached_street) << c.name;
            EXPECT_TRUE(state.objects().empty()) << c.name;
            EXPECT_EQ(state.get_current_level(), nullptr) << c.name;
            EXPECT_TRUE(state.auto_save_allowed()) << c.name;
        });
}

// Escape pressed as the intro's story box opens, in a step in which the window loses the focus
// for a moment (a flicker of the focus as the key goes down): the step's press still reaches the
// intro, which ends, and the street never shows. The box opens in the intro's 51st step; the
// press is read in each step around it, and held.
TEST(IntroCutscene, EscapePressedAsTheBoxOpensSkipsItThoughTheFocusFlickers) {
    testing::mount_demo_data();
    for (std::size_t step = 49; step <= 55; ++step)
        testing::run_with_fake_clock([&](fake_clock& clock) {
            clock.advance_per_read = 20;
            clock.script = after(step - 2, {press(sdl::key_escape)});
            clock.script.resize(clock.script.size() + 400);
            clock.script.push_back(release(sdl::key_escape));
            clock.away_at = step;
            clock.deadline = clock.now + 600'000;
            forget_levels_and_areas();
            clear_tile_caches();
            log_capture log;
            play_cutscene("intro", false);
            EXPECT_FALSE(logged(log, "Loading tile map demo_street..."))
                << "Escape read in step " << step << " was lost: the intro went on to the street";
            EXPECT_TRUE(interaction_stack().empty());
        });
}

// A level script plays a cutscene in the middle of a game: the heroine, the other objects, the
// level and the view are back afterwards, and saving is allowed again, also after a cutscene
// whose file is missing.
TEST(CutsceneInTheGame, LevelScriptReturnsToAnIntactGame) {
    testing::mount_demo_data();
    testing::run_with_fake_clock([](fake_clock& clock) {
        clock.advance_per_read = 3;
        game& state = the_game();
        testing::script_world scripts(state);
        game_hooks hooks = default_game_hooks();
        hooks.make_player = [](std::int32_t x, std::int32_t y, std::int32_t) -> entity_ref {
            return new testing::box_entity(x, y);
        };
        level_doors doors;
        world_runner runner(state, hooks, doors);
        runner.change_level("demo/street", 0);
        const boost::intrusive_ptr<testing::box_entity> bystander =
            new testing::box_entity(300, 300);
        state.add_object(bystander);
        const std::vector<entity_ref> objects = state.objects();
        const auto level = state.get_current_level();
        const std::int32_t view_x = state.view_x();
        const std::int32_t view_y = state.view_y();
        ASSERT_GE(objects.size(), 2u);

        // The rain cutscene runs by itself for two seconds.
        EXPECT_EQ(testing::run_as(bystander, "play_cutscene(\"chapter1b\")"), "0");
        EXPECT_EQ(state.objects(), objects);
        EXPECT_EQ(state.get_objects().size(), objects.size());
        EXPECT_EQ(state.get_current_level(), level);
        EXPECT_EQ(state.view_x(), view_x);
        EXPECT_EQ(state.view_y(), view_y);
        EXPECT_TRUE(state.auto_save_allowed());
        EXPECT_TRUE(bystander->active());

        EXPECT_THROW(play_cutscene("no_such_scene", false), std::exception);
        EXPECT_EQ(state.objects(), objects);
        EXPECT_TRUE(state.auto_save_allowed());

        // A scene that shows a level of its own shuts that level's doors; the game's doors stand
        // as they did. Escape skips the scene once its level is up.
        state.open_door(3);
        state.door_timers()[7] = 5;
        const auto timers = state.door_timers();
        clock.script = {{}, {}, {}, press(sdl::key_escape), release(sdl::key_escape)};
        EXPECT_EQ(testing::run_as(bystander, "play_cutscene(\"chapter1a\")"), "0");
        EXPECT_EQ(state.door_timers(), timers);
        EXPECT_EQ(state.get_current_level(), level);

        // A game that was not allowed to save stays so.
        state.disable_auto_save();
        EXPECT_EQ(testing::run_as(bystander, "play_cutscene(\"chapter1b\")"), "0");
        EXPECT_FALSE(state.auto_save_allowed());
        state.enable_auto_save();
        state.end_game();
    });
}

// "Press ESC to skip" shows at the foot of the picture after a key that the game's own input
// poll reports as any action, but not while a speech bubble shows.
TEST(CutscenePictures, TheSkipHintFollowsAKeyButNotWhileABubbleShows) {
    testing::in_picture_run([](fake_clock&) {
        const struct {
            const char* what;
            const char* script;
            bool hint;
        } cases[] = {
            {"a key over the black screen", "advance 100\n", true},
            {"a key while a bubble shows", "speak * ffffff [Listen]\nadvance 100\n", false},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.what);
            CutsceneInteraction cutscene(c.script, false, the_game());
            const auto key = [&](bool down) {
                sdl::push_event(testing::key_event('z', down));
                poll_input(nullptr, false);
                EXPECT_EQ(cutscene.update(), 0);
            };
            tarvine::testing::canvas_target target;
            const auto foot = [&] {
                cutscene.draw(0);
                std::vector<std::uint32_t> pixels;
                for (std::int32_t y = 456; y < 476; ++y)
                    for (std::int32_t x = 220; x < 420; ++x)
                        pixels.push_back(target.bitmap().pixel({x, y}));
                return pixels;
            };
            key(false);
            ASSERT_EQ(the_game().speech_bubbles().empty(), c.hint);
            const std::vector<std::uint32_t> before = foot();
            key(true);
            key(false);
            const std::vector<std::uint32_t> after = foot();
            const auto changed = std::inner_product(before.begin(), before.end(), after.begin(), 0,
                                                    std::plus<>(), std::not_equal_to<>());
            if (c.hint)
                EXPECT_GT(changed, 100) << "no hint drawn after the key";
            else
                EXPECT_EQ(changed, 0) << "the hint was drawn while the bubble showed";
        }
        the_game().speech_bubbles().clear();
    });
}

// The intro's story box, with the heroine's portrait, over the black screen before the street.
TEST(CutscenePictures, IntroStoryBox) {
    testing::in_picture_run([](fake_clock& clock) {
        testing::expect_last_frame(
            clock, 200, [] { play_cutscene("intro", false); }, "cutscene_intro_story_box");
    });
}

// The heroine speaks once she has walked into the street, and the view stands still while her
// bubble shows: scrolling on, it took her and the bubble off the left edge of the picture
// ("eone has to find out why.").
TEST(CutscenePictures, TheIntroHoldsTheViewWhileTheHeroineSpeaks) {
    testing::in_picture_run([](fake_clock&) {
        const game& state = the_game();
        std::set<std::int32_t> views_while_speaking;
        int steps_speaking = 0;
        testing::screen_script script;
        script.each_step = [&] {
            if (state.speech_bubbles().empty())
                return;
            views_while_speaking.insert(state.view_x());
            ++steps_speaking;
        };
        script.tap([] { return testing::at_rest(2); }, sdl::key_return);  // the story box
        // Her words typed out, a while before the bubble closes; on the clock as it runs, which
        // a picture of the script would stop, and the hint that closing the story box showed
        // with it.
        script.then([&] { return steps_speaking == 150; },
                    [] { testing::expect_screen_picture("cutscene_intro_speech"); });
        play_cutscene("intro", false);
        EXPECT_TRUE(script.done());
        ASSERT_FALSE(views_while_speaking.empty()) << "she never spoke";
        EXPECT_EQ(views_while_speaking.size(), 1u)
            << "the view scrolled while she spoke, from x " << *views_while_speaking.begin()
            << " to " << *views_while_speaking.rbegin();
    });
}

}  // namespace
}  // namespace tarvine::corvel
