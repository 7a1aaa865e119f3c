/*
 * Pins down how raw input channels are read from and written to text, how they sort and compare,
 * and how their type number classes them. The two text tests pass tables to the shared helpers
 * check_text_rows and check_rejected_rows, together with the message format for a failed parse.
 * The remaining tests work on plain numbers: they build channels from type, device, code and
 * extra, or pass hat directions to hat_direction_name, and compare the results case by case.
 */
#include "tarvine/input/raw_input_channel.hpp"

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

using channel = raw_input_channel;
using row = testing::text_row<channel>;

// The lowest number a field can hold. The text -2147483648 must read as it, while -2147483649, one
// lower, is among the rejected texts.
constexpr std::int32_t raw_input_channel_int32_min = std::numeric_limits<std::int32_t>::min();

class RawInputChannelText : public testing::sdl_input_test {};

TEST_F(RawInputChannelText, TextsReadBackAsTheSameChannel) {
    // Each row gives the text to read, the channel expected, the text that channel writes, and its
    // display name. A fifth entry is the display name with arrows where that differs, and the last
    // lists the log lines to expect. Reading is looser than writing: joy007.b0009 gives device 7
    // and code 9, which write as joy7.b9, so the first and third entries may differ.
    const std::vector<row> rows = {
        {"", {}, "", ""},
        {"key.Return", {channel::key, 0, 13, 0}, "key.Return", "Return"},
        {"Return", {channel::key, 0, 13, 0}, "key.Return", "Return"},
        {"key.return", {channel::key, 0, 13, 0}, "key.Return", "Return"},
        {"A", {channel::key, 0, 'a', 0}, "key.A", "A"},
        {"key.Left Shift",
         {channel::key, 0, sdl::key_left_shift, 0},
         "key.Left Shift",
         "Left Shift"},
        {"key.\\", {channel::key, 0, '\\', 0}, "key.\\", "\\"},
        {"raw_key.KP_ENTER", {channel::raw_key, 0, 88, 0}, "raw_key.KP_ENTER", "Keypad Enter"},
        {"raw_key._258",
         {channel::raw_key, 0, 258, 0},
         "raw_key._258",
         "Sleep",
         nullptr,
         {"No scancode name for scancode 258."}},
        {"raw_key._-7",
         {channel::raw_key, 0, -7, 0},
         "raw_key._-7",
         "",
         nullptr,
         {"No scancode name for scancode -7."}},
        {"mouse.b1", {channel::mouse_button, 0, 1, 0}, "mouse.b1", "left mouse"},
        {"mouse.b2", {channel::mouse_button, 0, 2, 0}, "mouse.b2", "middle mouse"},
        {"mouse.b3", {channel::mouse_button, 0, 3, 0}, "mouse.b3", "right mouse"},
        {"mouse.b0", {channel::mouse_button, 0, 0, 0}, "mouse.b0", "mouse button 0"},
        {"mouse.b-1", {channel::mouse_button, 0, -1, 0}, "mouse.b-1", "mouse button -1"},
        {"mouse.b99", {channel::mouse_button, 0, 99, 0}, "mouse.b99", "mouse button 99"},
        {"joy007.b0009", {channel::joystick_button, 7, 9, 0}, "joy7.b9", "joystick 7 button 9"},
        {"joy+1.b-2", {channel::joystick_button, 1, -2, 0}, "joy1.b-2", "joystick 1 button -2"},
        {"joy0.b-2147483648",
         {channel::joystick_button, 0, raw_input_channel_int32_min, 0},
         "joy0.b-2147483648",
         "joystick 0 button -2147483648"},
        {"joy2.h0.8",
         {channel::joystick_hat, 2, 0, 8},
         "joy2.h0.8",
         "joystick 2 hat 0 left",
         "joystick 2 hat 0 \u2190"},
        {"joy0.h1.3",
         {channel::joystick_hat, 0, 1, 3},
         "joy0.h1.3",
         "joystick 0 hat 1 right up",
         "joystick 0 hat 1 \u2197"},
        {"joy0.h0.-5",
         {channel::joystick_hat, 0, 0, -5},
         "joy0.h0.-5",
         "joystick 0 hat 0 undefined",
         "joystick 0 hat 0 ?"},
        {"joy0.a1", {channel::joystick_axis, 0, 1, 0}, "joy0.a1", "joystick 0 axis 1"},
        {"joy0.a1+",
         {channel::joystick_half_axis, 0, 1, 1},
         "joy0.a1+",
         "joystick 0 axis 1 postive"},
        {"joy3.a-1-",
         {channel::joystick_half_axis, 3, -1, -1},
         "joy3.a-1-",
         "joystick 3 axis -1 negative"},
        {"joy0.a1-s",
         {channel::joystick_stepped_axis, 0, 1, -1},
         "joy0.a1-s",
         "joystick 0 axis 1 negative (stepped)"},
        {"joy0.a1+s",
         {channel::joystick_stepped_axis, 0, 1, 1},
         "joy0.a1+s",
         "joystick 0 axis 1 postive (stepped)"},
        // Without a sign the direction is the one the value measures, and the text says so.
        {"joy0.a1s",
         {channel::joystick_stepped_axis, 0, 1, 1},
         "joy0.a1+s",
         "joystick 0 axis 1 postive (stepped)"},
        {"controller0.b.a",
         {channel::gamepad_button, 0, 0, 0},
         "controller0.b.a",
         "controller 0 a"},
        {"controller3.b.DPUP",
         {channel::gamepad_button, 3, 11, 0},
         "controller3.b.dpup",
         "controller 3 dpup"},
        {"controller0.b.4",
         {channel::gamepad_button, 0, 4, 0},
         "controller0.b.back",
         "controller 0 back"},
        // SDL names no button past 20: the number stands in.
        {"controller0.b.21",
         {channel::gamepad_button, 0, 21, 0},
         "controller0.b.21",
         "controller 0 21"},
    };
    testing::check_text_rows(rows, "Unable to parse raw input channel: '%s'.");
}

TEST_F(RawInputChannelText, TextsOfNoFormAreRejected) {
    // The braces after a text list further log messages, as for an unknown scancode name. Some
    // numbers sit one past either end of the 32-bit range, and the runs of 65536 digits go far
    // beyond it. Texts with a zero byte are built with an explicit length, since a plain literal
    // would end at that byte. raw_key.return fails where key.return reads, because scancode names
    // are matched with their case.
    const std::vector<testing::rejected_row> rows = {
        {"joy2147483648.b0", {}},
        {"joy0.b2147483648", {}},
        {"joy0.b-2147483649", {}},
        {"joy0.b3x", {}},
        {"joy0.b", {}},
        {"joy 0.b1", {}},
        {"JOY0.b1", {}},
        {"joy0.a1+s2", {}},
        {"joy0.a1s+", {}},
        {"joy0.h1", {}},
        {"joy" + std::string(64 * 1024, '9') + ".b0", {}},
        {"joy" + std::string(64 * 1024, '7'), {}},
        {"mouse.b1x", {}},
        {"mouse.b", {}},
        {"raw_key._0", {}},
        {"raw_key.UNKNOWN", {"Unrecognized scancode: 'UNKNOWN'."}},
        {"raw_key.return", {"Unrecognized scancode: 'return'."}},
        {"key.", {}},
        {"key.key.A", {}},
        {"key.\xF7\xBF\xBF\xBF", {}},  // SDL's name of 0x1FFFFF, not UTF-8
        {"\xF7\xBF\xBF\xBF", {}},
        {"key.\xED\xA0\x80", {}},  // a surrogate
        {std::string("key.A\0B", 7), {}},
        {std::string("A\0", 2), {}},
        {"gamepad0.b.99", {}},
        {"gamepad0.b.a", {}},
        {"controller0.b.bogus", {}},
        {"controller0.b.", {}},
        {"controller0.a.1+", {}},
    };
    testing::check_rejected_rows<channel>(rows, "Unable to parse raw input channel: '%s'.");
}

TEST(RawInputChannel, OrderIsByFieldsAsSignedNumbers) {
    // Each entry sorts before the next. Type decides first, then device, code and extra: {key, 0,
    // 999, 0} comes before {raw_key, 0, 0, 0} in spite of its larger code. The type -1 comes first
    // only if fields compare as signed numbers.
    const channel ascending[] = {
        {-1, 5, 5, 5},
        {channel::none, 0, 0, 0},
        {channel::key, -3, 0, 0},
        {channel::key, 0, 999, 0},
        {channel::raw_key, 0, 0, 0},
        {channel::joystick_half_axis, 0, 1, -1},
        {channel::joystick_half_axis, 0, 1, 1},
        {channel::joystick_half_axis, 0, 2, raw_input_channel_int32_min},
    };
    for (std::size_t i = 0; i + 1 < std::size(ascending); ++i) {
        EXPECT_LT(ascending[i], ascending[i + 1]) << i;
        EXPECT_FALSE(ascending[i + 1] < ascending[i]) << i;
    }
    EXPECT_EQ(channel(), channel(0, 0, 0, 0));
    // Channels that differ in extra alone are different, as the two directions of one axis must
    // be.
    EXPECT_NE(channel(channel::key, 0, 1, 0), channel(channel::key, 0, 1, 1));
}

// -1 and 13 lie outside the types that get a flag, and 0 gets none either. A stepped type is not
// also an axis: 9 gives .s.j. and 11 gives ..aj.
TEST(RawInputChannel, ClassificationByType) {
    // Bits: button, stepped, axis, joystick, gamepad.
    const struct {
        std::int32_t type;
        const char* tests;
    } cases[] = {
        {-1, "....."}, {0, "....."},  {1, "b...."},  {2, "b...."},  {3, "b...."},
        {4, "b..j."},  {5, "b..j."},  {6, "b..j."},  {7, "b...g"},  {8, "b...g"},
        {9, ".s.j."},  {10, ".s..g"}, {11, "..aj."}, {12, "..a.g"}, {13, "....."},
    };
    for (const auto& c : cases) {
        const channel ch(c.type, 0, 0, 0);
        // The five answers become one string, so a mismatch shows them all at once.
        const std::string got = {ch.is_button() ? 'b' : '.', ch.is_stepped() ? 's' : '.',
                                 ch.is_axis() ? 'a' : '.', ch.is_joystick() ? 'j' : '.',
                                 ch.is_gamepad() ? 'g' : '.'};
        EXPECT_EQ(got, c.tests) << c.type;
    }
}

TEST(RawInputChannel, TypesWithoutTextsGiveEmptyTexts) {
    for (const std::int32_t type : {-1, 0, 8, 10, 12, 13, 1000}) {
        // Device, code and extra are nonzero, so the empty texts and the zero value come from the
        // type alone. 8, 10 and 12 are gamepad types in the test above, yet they have no text
        // form.
        const channel c(type, 1, 2, 1);
        EXPECT_EQ(c.config_name(), "") << type;
        EXPECT_EQ(c.display_name(false), "") << type;
        EXPECT_EQ(c.value(), 0) << type;
    }
}

// A direction is a sum of bits: 1 up, 2 right, 4 down, 8 left. Two neighbours combine, so 3 = 1 +
// 2 is right up, while opposites such as 5 = 1 + 4 are undefined. 0x101 is undefined as well,
// which shows that higher bits are not masked off to leave 1, up.
TEST(RawInputChannel, HatDirectionNames) {
    const struct {
        std::int32_t direction;
        const char* words;
        const char* arrows;
    } cases[] = {
        {0, "centered", "centered"}, {1, "up", "\u2191"},      {2, "right", "\u2192"},
        {3, "right up", "\u2197"},   {4, "down", "\u2193"},    {6, "right down", "\u2198"},
        {8, "left", "\u2190"},       {9, "left up", "\u2196"}, {12, "left down", "\u2199"},
        {5, "undefined", "?"},       {15, "undefined", "?"},   {-1, "undefined", "?"},
        {0x101, "undefined", "?"},
    };
    for (const auto& c : cases) {
        EXPECT_STREQ(hat_direction_name(c.direction, false), c.words) << c.direction;
        EXPECT_STREQ(hat_direction_name(c.direction, true), c.arrows) << c.direction;
    }
}

}  // namespace
}  // namespace tarvine
