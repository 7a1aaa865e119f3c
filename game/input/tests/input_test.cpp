/*
 * Takes the static Input functions through one session: bindings read from the settings, key
 * events, a source set by hand, rebinding, and the file written at the end. The steps share one
 * process-wide state, so each builds on those before it and their order matters. The directory is
 * set and the file written before the first Input call, so that the bindings checked are the ones
 * from the file.
 */
#include "game/input/input.hpp"

#include <gtest/gtest.h>

#include "game/input/key_receiver.hpp"
#include "tarvine/app/user_data.hpp"
#include "tarvine/fs/node.hpp"
#include "tarvine/libs/sdl/sdl_event.hpp"
#include "tarvine/libs/sdl/sdl_key_codes.hpp"
#include "tarvine/libs/sdl/sdl_system.hpp"
#include "tarvine/libs/sdl/sdl_virtual_joystick.hpp"
#include "tarvine/testing/temp_dir.hpp"
#include "tarvine/testing/test_support.hpp"

namespace tarvine::corvel {
namespace {

// The process-wide input on the game's settings file, in a child: the per-user directory is
// chosen once per process.
TEST(Input, TheGameInputOnThePerUserSettings) {
    testing::temp_dir dir;
    // Key 99 is C, bound to jump here, while F1 is bound to nothing and so comes out of
    // next_key(), where -1 marks the end. Clearing the state drops the key's hold and the hand-set
    // right source alike. Jump then takes button 3 from inventory, which receives jump's old 0,
    // hence inventory=0 in the file. Selecting 0 closes the pad and stores "keyboard". The flush
    // comes before the read so that the text compared includes the last changes.
    TARVINE_IN_CHILD_PROCESS({
        set_user_data_dir(dir.path());
        testing::spill(dir / "config", "[keyboard]\njump=99\n[joystick]\nfire=7\n");
        sdl_system sdl(sdl_init_gamepad);
        sdl::virtual_joystick pad(sdl::virtual_joystick::kind::gamepad, "Pad");
        Input::open_controller();
        EXPECT_TRUE(Input::joystick_open());
        EXPECT_TRUE(Input::gamepad_open());
        EXPECT_EQ(Input::key_bindings()[Input::jump], 99);
        EXPECT_EQ(Input::joystick_bindings()[1], 7);
        EXPECT_EQ(Input::key_name(Input::jump), "C");
        EXPECT_EQ(Input::controller_name(pad.id()), "Pad #1");

        sdl::event key;
        key.type = sdl::event_type::key_down;
        key.key = 99;
        sdl::push_event(key);
        key.key = sdl::key_f1;
        sdl::push_event(key);
        poll_input(nullptr, false);
        EXPECT_TRUE(Input::held(Input::jump));
        EXPECT_TRUE(Input::pressed(Input::any));
        EXPECT_EQ(Input::held_ticks(Input::jump), 0u);
        EXPECT_TRUE(Input::pressed_or_repeated(Input::jump, false));
        EXPECT_FALSE(Input::pressed_or_repeated(Input::jump, true));
        EXPECT_EQ(Input::next_key(), sdl::key_f1);
        EXPECT_EQ(Input::next_key(), -1);

        Input::set_source(Input::right, 3, true);
        EXPECT_EQ(Input::horizontal(), 1);
        EXPECT_EQ(Input::vertical(), 0);
        Input::clear_state();
        EXPECT_FALSE(Input::held(Input::jump));
        EXPECT_EQ(Input::horizontal(), 0);

        Input::bind_key(Input::fire, 'z');
        Input::bind_joystick_button(0, 3);
        Input::select_controller(0);
        EXPECT_FALSE(Input::joystick_open());
        fs::flush_all();
        EXPECT_EQ(testing::slurp(dir / "config"),
                  "[general]\ncontroller=keyboard\n\n[joystick]\nfire=7\ninventory=0\njump=3\n\n"
                  "[keyboard]\nfire=122\njump=99\n\n");
        Input::close_controller();
    });
}

}  // namespace
}  // namespace tarvine::corvel
