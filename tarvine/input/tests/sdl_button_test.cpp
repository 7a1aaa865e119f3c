/*
 * Checks the text forms, the classification and the order of sdl_button, a value made of type,
 * device, code and extra. The texts resemble those of raw input channels but are not the same set:
 * gamepads are spelled gamepad instead of controller, gamepad half axes have a text, and stepped
 * axes have none. Tables of accepted and rejected texts go to shared helpers, while the other
 * tests construct buttons from numbers and check them directly.
 */
#include "tarvine/input/sdl_button.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "tarvine/input/tests/binding_text_rows.hpp"
#include "tarvine/input/tests/input_test_support.hpp"
#include "tarvine/libs/sdl/sdl_key_codes.hpp"

namespace tarvine {
namespace {

using button = sdl_button;
using sdl_button_row = testing::text_row<button>;

// The lowest code a text can give; joy0.b-2147483648 must read as it and write back unchanged.
constexpr std::int32_t sdl_button_int32_min = std::numeric_limits<std::int32_t>::min();

class SdlButtonText : public testing::sdl_input_test {};

TEST_F(SdlButtonText, TextsReadBackAsTheSameButton) {
    // The columns are the text, the expected button, the text written back, the display name, an
    // optional display name with arrows, and the expected log lines. A gamepad button may be given
    // by name or number and is written by name where it has one, so gamepad1.b.3 becomes
    // gamepad1.b.y while 99 stays a number. For an axis without a direction, device and code are
    // still filled in, but type none makes both texts empty.
    const std::vector<sdl_button_row> rows = {
        {"", {}, "", ""},
        {"key.Return", {button::key, 0, 13, 0}, "key.Return", "Return"},
        {"Return", {button::key, 0, 13, 0}, "key.Return", "Return"},
        {"key.Left Shift",
         {button::key, 0, sdl::key_left_shift, 0},
         "key.Left Shift",
         "Left Shift"},
        {"raw_key.KP_ENTER", {button::raw_key, 0, 88, 0}, "raw_key.KP_ENTER", "Keypad Enter"},
        {"raw_key._258",
         {button::raw_key, 0, 258, 0},
         "raw_key._258",
         "Sleep",
         nullptr,
         {"No scancode name for scancode 258."}},
        {"raw_key._-7",
         {button::raw_key, 0, -7, 0},
         "raw_key._-7",
         "",
         nullptr,
         {"No scancode name for scancode -7."}},
        {"mouse.b1", {button::mouse_button, 0, 1, 0}, "mouse.b1", "left mouse"},
        {"mouse.b0", {button::mouse_button, 0, 0, 0}, "mouse.b0", "mouse button 0"},
        {"mouse.b-1", {button::mouse_button, 0, -1, 0}, "mouse.b-1", "mouse button -1"},
        {"mouse.b99", {button::mouse_button, 0, 99, 0}, "mouse.b99", "mouse button 99"},
        {"joy007.b0009", {button::joystick_button, 7, 9, 0}, "joy7.b9", "joystick 7 button 9"},
        {"joy0.b-2147483648",
         {button::joystick_button, 0, sdl_button_int32_min, 0},
         "joy0.b-2147483648",
         "joystick 0 button -2147483648"},
        {"joy2.h0.8",
         {button::joystick_hat, 2, 0, 8},
         "joy2.h0.8",
         "joystick 2 hat 0 left",
         "joystick 2 hat 0 \u2190"},
        {"joy0.h0.-5",
         {button::joystick_hat, 0, 0, -5},
         "joy0.h0.-5",
         "joystick 0 hat 0 undefined",
         "joystick 0 hat 0 ?"},
        {"joy0.a1+",
         {button::joystick_half_axis, 0, 1, 1},
         "joy0.a1+",
         "joystick 0 axis 1 postive"},
        {"joy0.a1-",
         {button::joystick_half_axis, 0, 1, -1},
         "joy0.a1-",
         "joystick 0 axis 1 negative"},
        // An axis without a direction is read, as a record of type none.
        {"joy0.a1", {button::none, 0, 1, 0}, "", ""},
        {"gamepad0.b.a", {button::gamepad_button, 0, 0, 0}, "gamepad0.b.a", "gamepad 0 a"},
        {"gamepad1.b.3", {button::gamepad_button, 1, 3, 0}, "gamepad1.b.y", "gamepad 1 y"},
        {"gamepad0.b.Back", {button::gamepad_button, 0, 4, 0}, "gamepad0.b.back", "gamepad 0 back"},
        {"gamepad0.b.99", {button::gamepad_button, 0, 99, 0}, "gamepad0.b.99", "gamepad 0 99"},
        {"gamepad0.b.-1", {button::gamepad_button, 0, -1, 0}, "gamepad0.b.-1", "gamepad 0 -1"},
        {"gamepad1.a.2-", {button::gamepad_half_axis, 1, 2, -1}, "gamepad1.a.2-", ""},
        {"gamepad+1.a.02+", {button::gamepad_half_axis, 1, 2, 1}, "gamepad1.a.2+", ""},
        {"gamepad1.a.2", {button::none, 1, 2, 0}, "", ""},
    };
    testing::check_text_rows(rows, "Unable to parse sdl button: '%s'.");
}

TEST_F(SdlButtonText, TextsOfNoFormAreRejected) {
    // A trailing s marks a stepped axis, which this class does not read, with or without a sign. A
    // gamepad axis needs the dot before its number: gamepad0.a.1+ has the accepted form,
    // gamepad0.a1+ does not. The length 13 keeps the final zero byte in the text, so a reader that
    // stopped at that byte would fail this row.
    const std::vector<testing::rejected_row> rows = {
        {"joy2147483648.b0", {}},
        {"joy0.b3x", {}},
        {"joy0.a1s", {}},
        {"joy0.a1+s", {}},
        {"joy0.a1-s", {}},
        {"joy" + std::string(64 * 1024, '9') + ".b0", {}},
        {"joy" + std::string(64 * 1024, '7'), {}},
        {"mouse.b1x", {}},
        {"raw_key._0", {}},
        {"raw_key.UNKNOWN", {"Unrecognized scancode: 'UNKNOWN'."}},
        {"key.", {}},
        {"key.\xF7\xBF\xBF\xBF", {}},
        {std::string("key.A\0B", 7), {}},
        {"controller0.b.a", {}},
        {"gamepad0.b.bogus", {}},
        {std::string("gamepad0.b.a\0", 13), {}},
        {"gamepad0.b.", {}},
        {"gamepad0.a.1s", {}},
        {"gamepad0.a1+", {}},
        {"gamepad2147483648.b.a", {}},
    };
    testing::check_rejected_rows<button>(rows, "Unable to parse sdl button: '%s'.");
}

// is_button is the broad default: -1, 0, 9 and 12, which belong to no other group, still count as
// buttons. Of the listed types just 6 and 8 do not, though they keep their joystick and gamepad
// flags.
TEST(SdlButton, ClassificationByType) {
    // Bits: button, gamepad, joystick, keyboard.
    const struct {
        std::int32_t type;
        const char* tests;
    } cases[] = {
        {-1, "b..."}, {0, "b..."}, {1, "b..k"}, {2, "b..k"}, {3, "b..."}, {4, "b.j."},
        {5, "b.j."},  {6, "..j."}, {7, "bg.."}, {8, ".g.."}, {9, "b..."}, {12, "b..."},
    };
    for (const auto& c : cases) {
        const button b(c.type, 0, 0, 0);
        const std::string got = {b.is_button() ? 'b' : '.', b.is_gamepad() ? 'g' : '.',
                                 b.is_joystick() ? 'j' : '.', b.is_keyboard() ? 'k' : '.'};
        EXPECT_EQ(got, c.tests) << c.type;
    }
}

TEST(SdlButton, OrderAndTypesWithoutTexts) {
    // Type outranks code, so 999 on the lower type still sorts first.
    EXPECT_LT(button(button::key, 0, 999, 0), button(button::raw_key, 0, 0, 0));
    EXPECT_LT(button(button::joystick_half_axis, 0, 1, -1),
              button(button::joystick_half_axis, 0, 1, 1));
    EXPECT_LT(button(button::key, -1, 0, 0), button(button::key, 0, 0, 0));
    for (const std::int32_t type : {-1, 0, 9, 11}) {
        // Nonzero device, code and extra make sure that the type alone empties the texts and
        // zeroes the value.
        const button b(type, 1, 2, 1);
        EXPECT_EQ(b.config_name(), "") << type;
        EXPECT_EQ(b.display_name(true), "") << type;
        EXPECT_EQ(b.value(), 0.0f) << type;
    }
}

}  // namespace
}  // namespace tarvine
