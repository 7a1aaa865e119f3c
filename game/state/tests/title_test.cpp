// The title screen on the real modal loop: SDL's dummy drivers, a clock the test drives, and key
// events pushed into SDL's queue for the game's own input poll.

#include "game/state/title.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <stdexcept>
#include <string>
#include <vector>

#include "game/config/config.hpp"
#include "game/input/input.hpp"
#include "game/input/quit_exception.hpp"
#include "game/state/game_main.hpp"
#include "game/ui/interaction.hpp"
#include "game/ui/tests/demo_data.hpp"
#include "game/ui/tests/loop_test_support.hpp"
#include "tarvine/app/platform.hpp"
#include "tarvine/app/run_main.hpp"
#include "tarvine/core/product.hpp"
#include "tarvine/libs/sdl/sdl_event.hpp"
#include "tarvine/libs/sdl/sdl_key_codes.hpp"
#include "tarvine/testing/temp_dir.hpp"
#include "tarvine/testing/test_support.hpp"

namespace tarvine::corvel {
namespace {

using testing::choose_after;
using testing::fake_clock;
using testing::press;
using testing::release;
using testing::step_events;

// Where a screen the title opened was reached, and how many screens were open then.
struct reached {
    std::string screen;
};

title_screens recording_screens() {
    const auto depth = [] { return " over " + std::to_string(interaction_stack().size()); };
    return {[depth](int page) { throw reached{"help " + std::to_string(page) + depth()}; },
            [depth] { throw reached{"settings" + depth()}; },
            [depth](const std::string& name) { throw reached{"cutscene " + name + depth()}; }};
}

// Return opens the menu; the menu takes keys once it has slid in.
std::deque<step_events> title_in_menu(const std::vector<step_events>& keys) {
    std::deque<step_events> script{press(sdl::key_return)};
    script.resize(41);
    script.push_back(release(sdl::key_return));
    script.insert(script.end(), keys.begin(), keys.end());
    return script;
}

// The keys, `idle` steps in which no key changes, then more keys.
std::deque<step_events> then(std::deque<step_events> keys, std::size_t idle,
                             const std::vector<step_events>& more) {
    keys.resize(keys.size() + idle);
    keys.insert(keys.end(), more.begin(), more.end());
    return keys;
}

// The game's own screens, each ended by the test once the player has left it; "at once" when
// it returned without a step of its own, as no screen the player leaves can.
title_screens left_game_screens(const fake_clock& clock) {
    const title_screens game = game_screens();
    const auto left = [&clock](const std::string& screen, std::size_t keys_before) {
        return reached{"left " + screen + (clock.script.size() < keys_before ? "" : " at once")};
    };
    return {[game, left, &clock](int page) {
                const std::size_t keys_before = clock.script.size();
                game.help(page);
                throw left("help " + std::to_string(page), keys_before);
            },
            [game, left, &clock] {
                const std::size_t keys_before = clock.script.size();
                game.settings();
                throw left("settings", keys_before);
            },
            {}};
}

// How a title run ends: its result, a screen it reached, or the quit request; a title that never
// ends fails here, after `allowed_ms` of the clock (ten minutes unless told otherwise).
std::string run_title(fake_clock& clock, const std::deque<step_events>& keys,
                      title_screens screens = recording_screens(),
                      std::uint64_t allowed_ms = 600'000) {
    clock.script = keys;
    clock.deadline = clock.now + allowed_ms;
    IntroInteraction title(std::move(screens));
    try {
        return "ended with " + std::to_string(run_interaction(title));
    } catch (const reached& r) {
        return r.screen;
    } catch (const quit_exception&) {
        return "quit";
    } catch (const std::runtime_error&) {
        return "still running at its time";
    }
}

void release_keys() {
    for (std::int32_t k :
         {sdl::key_left, sdl::key_up, sdl::key_down, sdl::key_return, sdl::key_escape, sdl::key_f1})
        sdl::push_event(testing::key_event(k, false));
    poll_input(nullptr, false);
    Input::clear_state();
}

struct title_case {
    const char* name;
    std::deque<step_events> keys;
    const char* outcome;
};

TEST(TitleScreen, MenuEntriesReachTheirScreens) {
    testing::mount_demo_data();
    const std::vector<title_case> cases = {
        {"quit", title_in_menu({press(sdl::key_up), release(sdl::key_up), press(sdl::key_return)}),
         "ended with 2"},
        // "View" offers the chapters reached, once the title's menu has slid out and its own
        // has slid in: with none reached yet, the intro is the one to choose.
        {"view",
         then(title_in_menu({press(sdl::key_down), release(sdl::key_down), press(sdl::key_down),
                             release(sdl::key_down), press(sdl::key_down), release(sdl::key_down),
                             press(sdl::key_down), release(sdl::key_down), press(sdl::key_down),
                             release(sdl::key_down), press(sdl::key_return),
                             release(sdl::key_return)}),
              100, {press(sdl::key_return)}),
         "cutscene intro over 1"},
        {"F1 opens the help without the menu", {press(sdl::key_f1)}, "help 0 over 1"},
        {"instructions", title_in_menu(choose_after(4)), "help 0 over 1"},
        {"settings", title_in_menu(choose_after(3)), "settings over 1"},
        // F1 once the menu has slid out again.
        {"left without a choice",
         then(title_in_menu({press(sdl::key_escape), release(sdl::key_escape)}), 40,
              {press(sdl::key_f1)}),
         "help 0 over 1"},
        {"visit website", title_in_menu(choose_after(2)), "quit"},
    };
    testing::run_with_fake_clock([&](fake_clock& clock) {
        clock.advance_per_read = 3;
        std::vector<std::vector<std::string>> launched;
        set_program_launcher([&](const std::vector<std::string>& argv) {
            launched.push_back(argv);
            return std::string();
        });
        for (const title_case& c : cases) {
            release_keys();
            EXPECT_EQ(run_title(clock, c.keys), c.outcome) << c.name;
            EXPECT_TRUE(interaction_stack().empty()) << c.name;
        }
        EXPECT_EQ(launched, (std::vector<std::vector<std::string>>{{"xdg-open", app_url}}));
    });
}

TEST(TitleScreen, MenuEntriesOpenTheGameScreens) {
    testing::mount_demo_data();
    const std::vector<step_events> leave_help{press(sdl::key_escape), release(sdl::key_escape)};
    const std::vector<title_case> cases = {
        {"F1", then({press(sdl::key_f1), release(sdl::key_f1)}, 1, leave_help), "left help 0"},
        // The title's menu slides out before the screen opens.
        {"instructions", then(title_in_menu(choose_after(4)), 40, leave_help), "left help 0"},
        // The settings menu slides in after the title's has slid out.
        {"settings", then(title_in_menu(choose_after(3)), 80, {press(sdl::key_escape)}),
         "left settings"},
    };
    testing::run_with_fake_clock([&](fake_clock& clock) {
        clock.advance_per_read = 3;
        for (const title_case& c : cases) {
            release_keys();
            EXPECT_EQ(run_title(clock, c.keys, left_game_screens(clock)), c.outcome) << c.name;
            EXPECT_TRUE(interaction_stack().empty()) << c.name;
        }
    });
}

// "View" once chapters have been reached: each entry plays its cutscenes in order, and the title
// goes on afterwards (left here through "Quit").
TEST(TitleScreen, ViewPlaysTheCutscenesOfTheChaptersReached) {
    testing::mount_demo_data();
    const struct {
        int entry;  // 0 the intro, 1 the first chapter, ...
        std::vector<std::string> played;
    } cases[] = {
        {1, {"chapter1a", "chapter1b"}},
        {2, {"chapter2"}},
    };
    testing::run_with_fake_clock([&](fake_clock& clock) {
        clock.advance_per_read = 3;
        set_config_value(get_config_section("general"), "max_chapter", "2");
        for (const auto& c : cases) {
            SCOPED_TRACE(c.entry);
            release_keys();
            std::vector<std::string> played;
            title_screens screens = recording_screens();
            screens.cutscene = [&](const std::string& name) { played.push_back(name); };
            std::deque<step_events> keys =
                then(title_in_menu(choose_after(5)), 0, {release(sdl::key_return)});
            // The view menu slides in after the title's has slid out.
            keys.resize(keys.size() + 100);
            for (int i = 0; i < c.entry; ++i) {
                keys.push_back(press(sdl::key_down));
                keys.push_back(release(sdl::key_down));
            }
            keys.push_back(press(sdl::key_return));
            keys.push_back(release(sdl::key_return));
            const std::deque<step_events> quit = then(
                title_in_menu({press(sdl::key_up), release(sdl::key_up), press(sdl::key_return)}),
                0, {});
            keys.resize(keys.size() + 60);
            keys.insert(keys.end(), quit.begin(), quit.end());
            EXPECT_EQ(run_title(clock, keys, screens), "ended with 2");
            EXPECT_EQ(played, c.played);
            EXPECT_TRUE(interaction_stack().empty());
        }
    });
}

// An action still held from the screen before opens the menu in the title's first step.
TEST(TitleScreen, AnActionAlreadyHeldOpensTheMenuAtOnce) {
    testing::mount_demo_data();
    testing::run_with_fake_clock([&](fake_clock& clock) {
        clock.advance_per_read = 3;
        sdl::push_event(testing::key_event(sdl::key_return, true));
        poll_input(nullptr, false);
        std::deque<step_events> keys(40);
        keys.push_back(release(sdl::key_return));
        keys.push_back(press(sdl::key_up));
        keys.push_back(release(sdl::key_up));
        keys.push_back(press(sdl::key_return));
        EXPECT_EQ(run_title(clock, keys), "ended with 2");
    });
}

// Each press reaches the menu once, whenever it falls: one let go within the poll that read it
// opens the menu; one made while the menu slides in, and let go then, counts once it stands
// still; the key held to open the menu does not move it however long it is held (a held arrow
// repeats every 16 steps). Up then selects "Quit" from "Play game".
TEST(TitleScreen, EachPressReachesTheMenuOnce) {
    testing::mount_demo_data();
    const std::vector<step_events> up_to_quit{press(sdl::key_up), release(sdl::key_up),
                                              press(sdl::key_return)};
    const auto both = [](std::int32_t key) {
        return step_events{testing::key_event(key, true), testing::key_event(key, false)};
    };
    std::deque<step_events> slide_in_press{press(sdl::key_down), release(sdl::key_down)};
    slide_in_press.resize(10);
    slide_in_press.push_back(both(sdl::key_up));
    slide_in_press.resize(60);
    slide_in_press.push_back(press(sdl::key_return));
    const struct {
        const char* name;
        bool down_held_before;
        std::deque<step_events> keys;
    } cases[] = {
        {"a press let go in the poll that read it", false,
         then({both(sdl::key_return)}, 50, up_to_quit)},
        {"a press let go while the menu slides in", false, slide_in_press},
        {"the key held to open the menu", true,
         then(then({}, 100, {release(sdl::key_down)}), 0, up_to_quit)},
    };
    testing::run_with_fake_clock([&](fake_clock& clock) {
        clock.advance_per_read = 3;
        for (const auto& c : cases) {
            release_keys();
            if (c.down_held_before) {
                sdl::push_event(testing::key_event(sdl::key_down, true));
                poll_input(nullptr, false);
            }
            // 20 ms a step, and time to spare.
            const std::uint64_t allowed = (c.keys.size() + 100) * 20;
            EXPECT_EQ(run_title(clock, c.keys, recording_screens(), allowed), "ended with 2")
                << c.name;
            EXPECT_TRUE(interaction_stack().empty()) << c.name;
        }
    });
}

// The whole game in this process, as its program runs it, left through the title menu. Alt+Return
// switches the display to a window, which the settings keep, and opens no menu: the menu the
// plain Return opens afterwards takes the keys that leave the game.
TEST(TitleScreen, QuitInTheMenuEndsTheGameNormally) {
    // The game mounts the demo data from "res/" beside this program; mounted here first too, as
    // in every test of this program, it comes before the loop tests' own fixtures.
    testing::mount_demo_data();
    const tarvine::testing::temp_dir dir;
    TARVINE_IN_CHILD_PROCESS({
        fake_clock clock;
        clock.advance_per_read = 3;
        clock.script =
            title_in_menu({press(sdl::key_up), release(sdl::key_up), press(sdl::key_return)});
        std::deque<step_events> alt_return{press(sdl::key_return), release(sdl::key_return)};
        alt_return.front().front().mod = sdl::keymod_alt;
        alt_return.resize(60);
        clock.script.insert(clock.script.begin(), alt_return.begin(), alt_return.end());
        // Escape skips the intro first.
        clock.script.push_front(release(sdl::key_escape));
        clock.script.push_front(press(sdl::key_escape));
        tarvine::testing::argv_array arguments({"harrowmere", "--config-dir=" + dir.str()});
        EXPECT_EQ(run_main(arguments.argc(), arguments.argv(), game_main), 0);
    });
    const std::string log = tarvine::testing::slurp(dir.path() / "harrowmere/log.txt");
    std::size_t at = 0;
    for (const std::string line :
         {"In main", "display settings loaded.", "Calibrating display settings",
          "Loading tileset title...", "Calibrating display settings", "Shutting down...",
          "Shutting down sound system...", "Sound system successfully shut down.",
          "Shutting down input...", "Input successfully shut down.", "Shutting down SDL...",
          "SDL successfully shut down.", "Returning from main...", "Shutting down..."}) {
        at = log.find("] " + line, at);
        ASSERT_NE(at, std::string::npos) << "missing or out of order: " << line << "\n" << log;
        ++at;
    }
    EXPECT_EQ(log.find("Received quit exception."), std::string::npos);
    const std::string settings = tarvine::testing::slurp(dir.path() / "harrowmere/config");
    EXPECT_NE(settings.find("\ntarget=window\n"), std::string::npos) << settings;
}

}  // namespace
}  // namespace tarvine::corvel
