#include "game/screens/settings_menu.hpp"

#include <gtest/gtest.h>

#include <string>

#include "game/input/input.hpp"
#include "game/screens/tests/screen_script.hpp"
#include "game/ui/interaction.hpp"
#include "game/ui/tests/loop_test_support.hpp"
#include "tarvine/libs/sdl/sdl_key_codes.hpp"

namespace tarvine::corvel {
namespace {

using testing::at_rest;
using testing::config_file_text;
using testing::fake_clock;
using testing::run_on_demo_data;
using testing::screen_script;

// "Display" opened and cancelled: the menu is back on "Display", so confirming again opens the
// display dialog, whose third line (and no line of the input or sound menus) writes "show_fps".
TEST(SettingsMenu, DisplayStaysSelectedAfterItsDialog) {
    run_on_demo_data([](fake_clock&) {
        screen_script script;
        script.tap([] { return at_rest(1); }, sdl::key_down);
        script.tap([] { return at_rest(1); }, sdl::key_return);
        script.tap([] { return at_rest(2); }, sdl::key_escape);
        script.picture([] { return at_rest(1); }, "settings_menu");
        script.tap([] { return at_rest(1); }, sdl::key_return);
        script.tap([] { return at_rest(2); }, sdl::key_down);
        script.tap([] { return at_rest(2); }, sdl::key_down);
        script.tap([] { return at_rest(2); }, sdl::key_return);
        script.tap([] { return at_rest(2); }, sdl::key_escape);
        script.tap([] { return at_rest(1); }, sdl::key_escape);
        run_settings_menu();
        EXPECT_TRUE(script.done());
        EXPECT_TRUE(interaction_stack().empty());
        EXPECT_EQ(config_file_text(), "[display]\nshow_fps=on\n\n");
    });
}

// The sound window, of two lines, covers the menu of three it is opened from.
TEST(SettingsMenu, SoundWindowCoversTheMenu) {
    run_on_demo_data([](fake_clock&) {
        screen_script script;
        script.tap([] { return at_rest(1); }, sdl::key_up);
        script.tap([] { return at_rest(1); }, sdl::key_return);
        script.picture([] { return at_rest(2); }, "settings_sound");
        script.tap([] { return at_rest(2); }, sdl::key_escape);
        script.tap([] { return at_rest(1); }, sdl::key_escape);
        run_settings_menu();
        EXPECT_TRUE(script.done());
        EXPECT_TRUE(interaction_stack().empty());
    });
}

// Cancel leaves at once and stores nothing.
TEST(SettingsMenu, CancelLeavesWithoutStoring) {
    run_on_demo_data([](fake_clock&) {
        poll_input(nullptr, false);  // the input's own start, which may write its settings
        const std::string before = config_file_text();
        screen_script script;
        script.tap([] { return at_rest(1); }, sdl::key_escape);
        run_settings_menu();
        EXPECT_TRUE(script.done());
        EXPECT_EQ(config_file_text(), before);
    });
}

}  // namespace
}  // namespace tarvine::corvel
