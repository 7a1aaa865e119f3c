/*
 * Checks the set of input channels as a container and as text. The text tests read a set, write it
 * and take it round in full, with the log captured wherever an item may be rejected. The others
 * cover adding and removing, and the questions about hats and axes, whose answers are gathered
 * from several channels of the set. Expected sets come from the helper of, whose result does not
 * depend on the order of its arguments.
 */
#include "tarvine/input/raw_input_channel_set.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tarvine/input/tests/input_test_support.hpp"
#include "tarvine/libs/sdl/sdl_key_codes.hpp"
#include "tarvine/testing/log_capture.hpp"

namespace tarvine {
namespace {

using channel = raw_input_channel;
using set = raw_input_channel_set;

constexpr std::int32_t space_key = ' ';

// Adds one channel at a time, so duplicates merge. A default channel is a member like any other,
// which the text tests need for empty and rejected items.
set of(std::initializer_list<channel> channels) {
    set s;
    for (const auto& c : channels)
        s.add(c);
    return s;
}

channel key(std::int32_t code) {
    return channel(channel::key, 0, code, 0);
}

// The names of keys depend on SDL's keyboard layout, so the text tests need SDL running; the plain
// tests further down do without it.
class RawInputChannelSetText : public testing::sdl_input_test {};

TEST_F(RawInputChannelSetText, ReadingTheTextForm) {
    // With two blanks in "key.A  key.B" the first ends key.A and the second ends an empty item,
    // which reads as the default channel without a log line. A single blank gives one such item
    // and nothing after it; two blanks give two, which merge into one.
    const struct {
        std::string text;
        set expected;
        std::vector<std::string> lines;
    } cases[] = {
        {"", {}, {}},
        {"key.A", of({key('a')}), {}},
        {"key.A key.B", of({key('a'), key('b')}), {}},
        {"key.B key.A key.B", of({key('a'), key('b')}), {}},
        // Every blank ends an item, an empty one too, except a final blank.
        {"key.A  key.B", of({channel(), key('a'), key('b')}), {}},
        {"key.A ", of({key('a')}), {}},
        {" key.A", of({channel(), key('a')}), {}},
        {" ", of({channel()}), {}},
        {"  ", of({channel()}), {}},
        // A backslash takes the next character as it is; a final one is dropped.
        {"key.Left\\ Shift mouse.b1",
         of({key(sdl::key_left_shift), channel(channel::mouse_button, 0, 1, 0)}),
         {}},
        {"key.\\\\", of({key('\\')}), {}},
        {"k\\ey.\\A", of({key('a')}), {}},
        {"key.A\\", of({key('a')}), {}},
        {"\\", {}, {}},
        {"key.A \\", of({key('a')}), {}},
        // A rejected item adds none.
        {"bogus key.A", of({channel(), key('a')}), {"Unable to parse raw input channel: 'bogus'."}},
        // Unescaped, a name with a blank is two items.
        {"key.Left Shift",
         of({channel(), key(sdl::key_left)}),
         {"Unable to parse raw input channel: 'Shift'."}},
    };
    for (const auto& c : cases) {
        log_capture capture;
        EXPECT_EQ(set::from_string(c.text), c.expected) << c.text;
        EXPECT_EQ(testing::error_lines(capture), c.lines) << c.text;
    }
}

// Items come out in channel order, not in the order they were added, so the raw key precedes the
// hat and the half axis. The default channel writes as nothing, which leaves " key.A" with a
// leading blank. Blanks and backslashes inside a name are escaped.
TEST_F(RawInputChannelSetText, WritingTheTextForm) {
    const struct {
        set s;
        std::string text;
    } cases[] = {
        {{}, ""},
        {of({key(space_key), channel(channel::mouse_button, 0, 1, 0)}), "key.Space mouse.b1"},
        {of({key(sdl::key_left_shift)}), "key.Left\\ Shift"},
        {of({key('\\'), key('a')}), "key.\\\\ key.A"},
        {of({channel(), key('a')}), " key.A"},
        {of({channel(channel::joystick_half_axis, 1, 2, -1),
             channel(channel::joystick_hat, 0, 0, 8), channel(channel::raw_key, 0, 88, 0)}),
         "raw_key.KP_ENTER joy0.h0.8 joy1.a2-"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.s.to_string(), c.text);
        std::ostringstream out;
        out << c.s;
        EXPECT_EQ(out.str(), c.text);
    }
}

// Left Shift and the backslash are in the sets because a lost escape would split or change an item
// when it is read back.
TEST_F(RawInputChannelSetText, TextFormReadsBackAsTheSameSet) {
    const set sets[] = {
        of({channel(), key(sdl::key_left_shift)}),
        of({channel(), key('\\'), key(' '), key(sdl::key_left_shift), key(sdl::key_right_shift)}),
        of({key(' '), channel(channel::joystick_stepped_axis, 0, 1, 1),
            channel(channel::gamepad_button, 2, 3, 0), channel(channel::gamepad_button, 2, 30, 0),
            channel(channel::raw_key, 0, -7, 0), channel(channel::mouse_button, 0, -1, 0)}),
    };
    for (const auto& s : sets) {
        log_capture capture;  // the scancode without a name logs
        EXPECT_EQ(set::from_string(s.to_string()), s) << s.to_string();
    }
}

// Adding a member again and removing an absent one leave the set as it is. Removing a whole set
// takes out only what both hold: mouse button 5 is ignored and button 2 stays.
TEST(RawInputChannelSet, AddAndRemove) {
    const channel a = key('a');
    const channel b = key('b');
    set s(a);
    s.add(a);
    EXPECT_EQ(s.channels().size(), 1u);
    s.remove(b);
    EXPECT_EQ(s, set(a));
    s.add(of({b, channel(channel::mouse_button, 0, 2, 0)}));
    EXPECT_EQ(s.channels().size(), 3u);
    EXPECT_TRUE(s.contains(b));
    // Sorted by channel order.
    EXPECT_EQ(*s.channels().begin(), a);
    s.remove(of({a, channel(channel::mouse_button, 0, 5, 0)}));
    EXPECT_EQ(s, of({b, channel(channel::mouse_button, 0, 2, 0)}));
}

// A key and a raw key of the same number are different members, and so are equal buttons of two
// joysticks.
TEST(RawInputChannelSet, Shorthands) {
    set s;
    s.add_key('x');
    s.add_raw_key(27);
    s.add_mouse_button(3);
    s.add_joystick_button(1, 7);
    EXPECT_TRUE(s.contains_key('x'));
    EXPECT_FALSE(s.contains_key(27));
    EXPECT_TRUE(s.contains(channel(channel::raw_key, 0, 27, 0)));
    EXPECT_TRUE(s.contains_mouse_button(3));
    EXPECT_TRUE(s.contains_joystick_button(1, 7));
    EXPECT_FALSE(s.contains_joystick_button(0, 7));
    s.remove_mouse_button(3);
    s.remove_joystick_button(1, 7);
    EXPECT_FALSE(s.contains_mouse_button(3));
    EXPECT_FALSE(s.contains_joystick_button(1, 7));
}

// Directions are gathered only from channels that hold a single one, so the channel with 3 counts
// for nothing. Adding 2 and 8 gives 10. Asking for 3 then succeeds because one shared bit, 2, is
// enough, while 5 shares none. Removal also goes by the low byte: 0x202 takes out 2 and leaves 8.
TEST(RawInputChannelSet, Hats) {
    set s;
    s.add_hat(0, 1, 3);  // right and up in one channel
    EXPECT_TRUE(s.contains(channel(channel::joystick_hat, 0, 1, 3)));
    EXPECT_EQ(s.hat_directions(0, 1), 0);
    EXPECT_FALSE(s.has_hat_direction(0, 1, 3));

    s.add_hat(0, 1, 0x102);  // kept as its low byte
    s.add_hat(0, 1, 8);
    EXPECT_TRUE(s.contains(channel(channel::joystick_hat, 0, 1, 2)));
    EXPECT_EQ(s.hat_directions(0, 1), 10);
    EXPECT_EQ(s.hat_directions(0, 0), 0);
    EXPECT_EQ(s.hat_directions(1, 1), 0);
    EXPECT_TRUE(s.has_hat_direction(0, 1, 3));
    EXPECT_FALSE(s.has_hat_direction(0, 1, 5));
    s.remove_hat(0, 1, 0x202);
    EXPECT_EQ(s.hat_directions(0, 1), 8);
}

// An axis has a direction only when exactly one of its halves is in the set; none or both give 0.
// The half of axis 3 is there to show that other axes are neither counted nor touched.
TEST(RawInputChannelSet, AxisDirections) {
    const struct {
        std::vector<std::int32_t> bound;  // half axes of joystick 0, axis 2
        std::int32_t direction;
    } cases[] = {{{}, 0}, {{1}, 1}, {{-1}, -1}, {{1, -1}, 0}};
    for (const auto& c : cases) {
        set s;
        for (const std::int32_t d : c.bound)
            s.add(channel(channel::joystick_half_axis, 0, 2, d));
        s.add(channel(channel::joystick_half_axis, 0, 3, 1));
        EXPECT_EQ(s.axis_direction(0, 2), c.direction) << c.bound.size();
    }

    const channel other(channel::joystick_half_axis, 0, 3, 1);
    for (const std::int32_t direction : {-1, 1, 0, 2, -2}) {
        // Starts with both halves, so setting 1 or -1 has to drop the opposite one. Any other
        // number here, 2 and -2 included, just clears the axis.
        set s = of({channel(channel::joystick_half_axis, 0, 2, 1),
                    channel(channel::joystick_half_axis, 0, 2, -1), other});
        s.set_axis_direction(0, 2, direction);
        const set expected =
            direction == 1 || direction == -1
                ? of({channel(channel::joystick_half_axis, 0, 2, direction), other})
                : set(other);
        EXPECT_EQ(s, expected) << direction;
        s.remove_axis(0, 2);
        EXPECT_EQ(s, set(other)) << direction;
    }
}

}  // namespace
}  // namespace tarvine
