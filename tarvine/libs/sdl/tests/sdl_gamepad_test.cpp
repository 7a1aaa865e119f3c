/*
 * Exercises the id-based joystick and gamepad wrappers on virtual devices, and the gamepad button
 * names without a device. The fixture keeps SDL's gamepad part running while a test attaches a
 * virtual device, opens it by id and reads it through the returned handle. Ids of missing devices,
 * element numbers out of range and unknown names are expected to give an empty or resting answer
 * instead of an error.
 */
#include "tarvine/libs/sdl/sdl_gamepad.hpp"

#include <gtest/gtest.h>

#include <SDL.h>

#include <string>

#include "tarvine/libs/sdl/sdl_joystick.hpp"
#include "tarvine/libs/sdl/sdl_system.hpp"
#include "tarvine/libs/sdl/sdl_virtual_joystick.hpp"

namespace tarvine::sdl {
namespace {

class SdlGamepad : public ::testing::Test {
protected:
    // As a fixture member this is built before the test body and destroyed after it, so the
    // virtual devices come and go while SDL is running.
    sdl_system sdl_{sdl_init_gamepad};
};

TEST_F(SdlGamepad, GamepadsAndJoysticksById) {
    // A lone 0xC3 is a UTF-8 lead byte without its continuation, so this name is not valid UTF-8.
    virtual_joystick stick(virtual_joystick::kind::joystick, "Stick\xC3");
    virtual_joystick pad(virtual_joystick::kind::gamepad, "Pad");
    virtual_joystick empty(virtual_joystick::kind::joystick, "");

    EXPECT_EQ(get_joystick_name_for_id(stick.id()), "Stick\xC3");  // as SDL has it
    EXPECT_EQ(get_joystick_name_for_id(pad.id()), "Pad");
    EXPECT_EQ(get_joystick_name_for_id(empty.id()), "");
    EXPECT_FALSE(is_gamepad(stick.id()));
    EXPECT_TRUE(is_gamepad(pad.id()));

    gamepad* opened = open_gamepad(pad.id());
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(get_gamepad_id(opened), pad.id());
    close_gamepad(opened);
    EXPECT_EQ(open_gamepad(stick.id()), nullptr);

    SDL_Joystick* joystick = open_joystick(stick.id());
    ASSERT_NE(joystick, nullptr);
    EXPECT_EQ(get_joystick_id(joystick), stick.id());
    close_joystick(joystick);

    // The id is saved first so that the lookups below ask for a device that has gone. A missing
    // device gives nullopt, while an attached one without a name gave an empty string.
    const joystick_id gone = stick.id();
    stick.detach();
    EXPECT_EQ(get_joystick_name_for_id(gone), std::nullopt);
    EXPECT_FALSE(is_gamepad(gone));
    EXPECT_EQ(open_gamepad(gone), nullptr);
}

TEST(SdlGamepadButtons, NamesAreNeverNull) {
    EXPECT_EQ(get_gamepad_string_for_button(0), "a");
    EXPECT_EQ(get_gamepad_string_for_button(gamepad_button_dpad_up), "dpup");
    EXPECT_EQ(get_gamepad_string_for_button(gamepad_button_dpad_right), "dpright");
    EXPECT_EQ(get_gamepad_string_for_button(20), "touchpad");
    for (const int button : {-1, 21, 255, -2147483647 - 1})
        EXPECT_EQ(get_gamepad_string_for_button(button), "") << button;
}

TEST(SdlGamepadButtons, ButtonsFromNames) {
    // Letter case does not matter, but the whole string does: "a" followed by a null byte is two
    // characters long and must not be cut down to "a".
    const struct {
        std::string name;
        int button;
    } cases[] = {
        {"a", 0},      {"Back", 4}, {"DPUP", gamepad_button_dpad_up}, {"touchpad", 20}, {"", -1},
        {"bogus", -1}, {"0", -1},   {std::string("a\0", 2), -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(get_gamepad_button_from_string(c.name), c.button) << c.name;
}

TEST_F(SdlGamepad, JoystickElementsOutsideTheDeviceReadAsRest) {
    virtual_joystick stick(virtual_joystick::kind::joystick, "Stick");
    SDL_Joystick* joystick = open_joystick(stick.id());
    ASSERT_NE(joystick, nullptr);
    stick.set_button(3, true);
    stick.set_axis(1, -20000);
    stick.set_hat(0, 9);
    // SDL hands values set on a virtual device to the opened joystick when it updates, so reads
    // before this call would still show the old state.
    SDL_JoystickUpdate();
    EXPECT_TRUE(get_joystick_button(joystick, 3));
    EXPECT_FALSE(get_joystick_button(joystick, 2));
    EXPECT_EQ(get_joystick_axis(joystick, 1), -20000);
    EXPECT_EQ(get_joystick_hat(joystick, 0), 9);
    // SDL2 itself would read before its arrays for negative numbers.
    for (const int element : {4, -1, -100000000, -2147483647 - 1}) {
        EXPECT_FALSE(get_joystick_button(joystick, element)) << element;
        EXPECT_EQ(get_joystick_axis(joystick, element), 0) << element;
        EXPECT_EQ(get_joystick_hat(joystick, element), 0) << element;
    }
    close_joystick(joystick);
}

}  // namespace
}  // namespace tarvine::sdl
