// Event translation and current values of both binding records, through a virtual joystick in
// the engine's list of open joysticks and SDL's keyboard state.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include "tarvine/app/platform.hpp"
#include "tarvine/input/raw_input_channel_set.hpp"
#include "tarvine/input/sdl_button.hpp"
#include "tarvine/input/tests/input_test_support.hpp"
#include "tarvine/input/translate_event.hpp"
#include "tarvine/libs/sdl/sdl_event.hpp"
#include "tarvine/libs/sdl/sdl_keyboard.hpp"
#include "tarvine/libs/sdl/sdl_virtual_joystick.hpp"

namespace tarvine {

// GoogleTest finds PrintTo through the namespace of its argument, so this overload must stand in
// tarvine itself and not in the unnamed namespace below. Without it a failed comparison would show
// the record as raw bytes.
void PrintTo(const raw_input_change& c, std::ostream* out) {
    PrintTo(c.channel, out);
    *out << " = " << c.value;
}

void PrintTo(const sdl_button_change& c, std::ostream* out) {
    PrintTo(c.button, out);
    *out << " = " << c.value;
}

namespace {

using channel = raw_input_channel;
using changes = std::vector<raw_input_change>;
using button_changes = std::vector<sdl_button_change>;
using sdl::event_type;

// The hardest number for an index or a shift count: subtracting one from it or negating it
// overflows.
constexpr std::int32_t int32_min = std::numeric_limits<std::int32_t>::min();

// A plain virtual joystick (2 axes, 4 buttons, 1 hat), alone in the engine's list at position 0
// while its instance id is another number: a joystick that came before it is gone.
class DeviceInput : public testing::sdl_input_test {
protected:
    // The order matters. The first joystick is a temporary that ends with its statement, so it
    // uses up an instance id and is gone before the real stick appears. The list is opened only
    // once the stick exists, and the last drain throws away the events that all this has queued.
    void SetUp() override {
        sdl::virtual_joystick(sdl::virtual_joystick::kind::joystick, "gone");
        stick_.emplace(sdl::virtual_joystick::kind::joystick, "stick");
        ASSERT_NE(stick_->id(), 0);
        open_joysticks();
        ASSERT_EQ(joystick_position(stick_->id()), 0);
        drain();
    }
    // The engine's list is closed while the stick still exists. SDL itself goes down later, when
    // the base class destroys its sdl_ member.
    void TearDown() override {
        close_joysticks();
        stick_.reset();
    }

    // Polls until the queue is empty and drops what it gets. The polling is also what makes SDL
    // update its joysticks, which set_axis relies on.
    static void drain() {
        while (sdl::poll_event()) {
        }
    }

    // Builds the event by hand and leaves the stick where it is, so the translation is tested
    // apart from SDL's current state. The event names the joystick by instance id, while the
    // expected records hold its list position 0; a translation that passed the id through would
    // fail.
    sdl::event axis_event(int axis, std::int16_t value) const {
        sdl::event e;
        e.type = event_type::joystick_axis_motion;
        e.which = stick_->id();
        e.axis = static_cast<std::uint8_t>(axis);
        e.value = value;
        return e;
    }

    // The hat's bits travel in the event's value field: 1 up, 2 right, 4 down, 8 left, added
    // together for diagonals.
    sdl::event hat_event(std::uint8_t bits) const {
        sdl::event e;
        e.type = event_type::joystick_hat_motion;
        e.which = stick_->id();
        e.value = bits;
        return e;
    }

    // Moves the stick and lets SDL take the new state.
    void set_axis(int axis, std::int16_t value) {
        // A virtual joystick's new value counts only from SDL's next update, so reading it without
        // the drain would give the old position.
        stick_->set_axis(axis, value);
        drain();
    }

    // Optional so that SetUp can make the earlier joystick come and go first, and TearDown can
    // remove this one at a chosen moment.
    std::optional<sdl::virtual_joystick> stick_;
};

// Each row is judged against the position the row before it left behind, so rows can't be moved or
// dropped alone. The whole axis comes first, then the half axes, then the stepped ones, and within
// a kind the side being left is released before the other is pressed.
TEST_F(DeviceInput, AxisMovesGiveWholeHalfAndSteppedChanges) {
    using c = channel;
    const auto axis = [](std::int32_t v) {
        return raw_input_change{{c::joystick_axis, 0, 1, 0}, v};
    };
    const auto half = [](std::int32_t d, std::int32_t v) {
        return raw_input_change{{c::joystick_half_axis, 0, 1, d}, v};
    };
    const auto step = [](std::int32_t d, std::int32_t v) {
        return raw_input_change{{c::joystick_stepped_axis, 0, 1, d}, v};
    };
    // A half axis is on from 16385. A stepped axis reads 1 from 16383 and 2 from 32766. Going from
    // 16384 to 16385 therefore turns on only the half, 16383 turns it off again while the step
    // stays at 1, and 16382 ends the step too. The whole axis is reported even when it has not
    // moved, as the last row shows.
    const struct {
        std::int16_t position;
        changes expected;
    } moves[] = {
        // The first event compares against a remembered 0.
        {20000, {axis(20000), half(1, 1), step(1, 1)}},
        {32767, {axis(32767), step(1, 2)}},
        {-32768, {axis(-32768), half(1, 0), half(-1, 1), step(1, 0), step(-1, 2)}},
        {0, {axis(0), half(-1, 0), step(-1, 0)}},
        {16384, {axis(16384), step(1, 1)}},
        {16385, {axis(16385), half(1, 1)}},
        {16383, {axis(16383), half(1, 0)}},
        {16382, {axis(16382), step(1, 0)}},
        {-16383, {axis(-16383), step(-1, 1)}},
        {-32766, {axis(-32766), half(-1, 1), step(-1, 2)}},
        {32766, {axis(32766), half(-1, 0), half(1, 1), step(-1, 0), step(1, 2)}},
        {32766, {axis(32766)}},
    };
    for (const auto& move : moves)
        EXPECT_EQ(translate_event(axis_event(1, move.position)), move.expected) << move.position;
    // The other axis of the stick has its own memory.
    EXPECT_EQ(translate_event(axis_event(0, 20000)),
              (changes{{{c::joystick_axis, 0, 0, 0}, 20000},
                       {{c::joystick_half_axis, 0, 0, 1}, 1},
                       {{c::joystick_stepped_axis, 0, 0, 1}, 1}}));
}

// The expected changes are the bits that differ from the last event, lowest bit first. From 3 to
// 12 all four differ, which gives two releases and then two presses; 12 after 12 gives none.
TEST_F(DeviceInput, HatMovesGiveOneChangePerChangedDirection) {
    const auto hat = [](std::int32_t bit, std::int32_t v) {
        return raw_input_change{{channel::joystick_hat, 0, 0, bit}, v};
    };
    const struct {
        std::uint8_t bits;
        changes expected;
    } moves[] = {
        {1, {hat(1, 1)}}, {2, {hat(1, 0), hat(2, 1)}},
        {3, {hat(1, 1)}}, {12, {hat(1, 0), hat(2, 0), hat(4, 1), hat(8, 1)}},
        {12, {}},         {0, {hat(4, 0), hat(8, 0)}},
    };
    for (const auto& move : moves)
        EXPECT_EQ(translate_event(hat_event(move.bits)), move.expected) << int(move.bits);

    // The SDL button's translation remembers hats on its own: it has seen nothing yet.
    EXPECT_EQ(translate_button_event(hat_event(1)),
              (button_changes{{{sdl_button::joystick_hat, 0, 0, 1}, 1.0f}}));
    // The rows ended at 0 and the call above showed bit 1 only to the other translation. With a
    // shared memory this event would look unchanged and give nothing.
    EXPECT_EQ(translate_event(hat_event(1)), (changes{hat(1, 1)}));
}

// One key event gives two changes, the key code first and the scancode second, so a binding to
// either form sees it. Keys and mouse buttons carry device 0.
TEST_F(DeviceInput, KeysMouseAndButtons) {
    sdl::event key;
    key.type = event_type::key_down;
    key.key = 'a';
    key.scancode = 4;
    key.down = true;
    sdl::event mouse;
    mouse.type = event_type::mouse_button_up;
    mouse.button = 3;
    sdl::event joy;
    joy.type = event_type::joystick_button_down;
    joy.which = stick_->id();
    joy.button = 2;
    joy.down = true;

    EXPECT_EQ(translate_event(key),
              (changes{{{channel::key, 0, 'a', 0}, 1}, {{channel::raw_key, 0, 4, 0}, 1}}));
    EXPECT_EQ(translate_button_event(key),
              (button_changes{{{sdl_button::key, 0, 'a', 0}, 1.0f},
                              {{sdl_button::raw_key, 0, 4, 0}, 1.0f}}));
    // Type and pressed flag are switched together, since a real release has both.
    key.type = event_type::key_up;
    key.down = false;
    EXPECT_EQ(translate_event(key),
              (changes{{{channel::key, 0, 'a', 0}, 0}, {{channel::raw_key, 0, 4, 0}, 0}}));
    EXPECT_EQ(translate_event(mouse), (changes{{{channel::mouse_button, 0, 3, 0}, 0}}));
    EXPECT_EQ(translate_button_event(mouse),
              (button_changes{{{sdl_button::mouse_button, 0, 3, 0}, 0.0f}}));
    EXPECT_EQ(translate_event(joy), (changes{{{channel::joystick_button, 0, 2, 0}, 1}}));
    EXPECT_EQ(translate_button_event(joy),
              (button_changes{{{sdl_button::joystick_button, 0, 2, 0}, 1.0f}}));

    // Only the type varies here. Gamepad events are among those that give nothing, in line with
    // the 0.0 that value() gives for the gamepad types of sdl_button.
    sdl::event other;
    for (const auto type :
         {event_type::quit, event_type::text_input, event_type::gamepad_button_down,
          event_type::gamepad_axis_motion, event_type::joystick_added}) {
        other.type = type;
        EXPECT_TRUE(translate_event(other).empty()) << int(type);
        EXPECT_TRUE(translate_button_event(other).empty()) << int(type);
    }
}

// Neither the stick's id plus 1000 nor -1 belongs to an open joystick. Such events must give no
// change at all; falling back to position 0 would press bindings of the wrong stick.
TEST_F(DeviceInput, EventsOfAJoystickNotInTheListChangeNothing) {
    for (sdl::event e : {axis_event(0, 30000), hat_event(1)}) {
        e.which = stick_->id() + 1000;
        EXPECT_TRUE(translate_event(e).empty());
        EXPECT_TRUE(translate_button_event(e).empty());
    }
    sdl::event joy;
    joy.type = event_type::joystick_button_down;
    joy.which = -1;
    EXPECT_TRUE(translate_event(joy).empty());
    EXPECT_TRUE(translate_button_event(joy).empty());
}

// Each event gives the negative half and then the positive one, even at rest or when the position
// repeats. The expected fractions use the same double division and the same rounding to float as
// deflection, which is why they can be compared exactly.
TEST_F(DeviceInput, SdlButtonAxisEventsGiveBothHalvesAsFractions) {
    const auto halves = [](float negative, float positive) {
        return button_changes{{{sdl_button::joystick_half_axis, 0, 1, -1}, negative},
                              {{sdl_button::joystick_half_axis, 0, 1, 1}, positive}};
    };
    const struct {
        std::int16_t position;
        button_changes expected;
    } moves[] = {
        {16384, halves(0.0f, static_cast<float>(16384 / 32767.0))},
        {16384, halves(0.0f, static_cast<float>(16384 / 32767.0))},  // no memory
        {0, halves(0.0f, 0.0f)},
        {32767, halves(0.0f, 1.0f)},
        {-32767, halves(1.0f, 0.0f)},
        {-32768, halves(1.0f, 0.0f)},
        {-1, halves(static_cast<float>(1 / 32767.0), 0.0f)},
    };
    for (const auto& move : moves)
        EXPECT_EQ(translate_button_event(axis_event(1, move.position)), move.expected)
            << move.position;
}

TEST_F(DeviceInput, JoystickValuesOfBothRecords) {
    // The button and the hat are set without a drain of their own. set_axis comes last because its
    // drain lets SDL take all three values at once.
    stick_->set_button(1, true);
    stick_->set_hat(0, 3);  // right up
    set_axis(0, 16385);
    // The same fields are read as both records. At 16385 the half axis is just past its limit, so
    // the channel reads a plain 1 while the SDL button reads 16385 / 32767, about 0.50005. For
    // hats, 0x104 comes down to 4, which is not held, and 0x101 to 1, which is.
    const struct {
        channel c;
        std::int32_t value;
        float fraction;  // the SDL button of the same fields; NaN where it has no such type
    } cases[] = {
        {{channel::joystick_button, 0, 1, 0}, 1, 1.0f},
        {{channel::joystick_button, 0, 0, 0}, 0, 0.0f},
        // Elements the stick does not have, negative ones among them (SDL2 reads out of bounds).
        {{channel::joystick_button, 0, 4, 0}, 0, 0.0f},
        {{channel::joystick_button, 0, -1, 0}, 0, 0.0f},
        {{channel::joystick_button, 0, -100000000, 0}, 0, 0.0f},
        {{channel::joystick_button, 0, int32_min, 0}, 0, 0.0f},
        {{channel::joystick_hat, 0, 0, 1}, 1, 1.0f},
        {{channel::joystick_hat, 0, 0, 2}, 1, 1.0f},
        {{channel::joystick_hat, 0, 0, 4}, 0, 0.0f},
        {{channel::joystick_hat, 0, 0, 0x104}, 0, 0.0f},
        {{channel::joystick_hat, 0, 0, 0x101}, 1, 1.0f},  // the low byte counts
        {{channel::joystick_hat, 0, 1, 1}, 0, 0.0f},
        {{channel::joystick_hat, 0, -100000000, 1}, 0, 0.0f},
        {{channel::joystick_axis, 0, 0, 0}, 16385, std::nanf("")},
        {{channel::joystick_axis, 0, 2, 0}, 0, std::nanf("")},
        {{channel::joystick_axis, 0, -100000000, 0}, 0, std::nanf("")},
        {{channel::joystick_half_axis, 0, 0, 1}, 1, static_cast<float>(16385 / 32767.0)},
        {{channel::joystick_half_axis, 0, 0, -1}, 0, 0.0f},
        {{channel::joystick_half_axis, 0, 0, 0}, 0, 0.0f},
        {{channel::joystick_half_axis, 0, -1, 1}, 0, 0.0f},
        {{channel::joystick_stepped_axis, 0, 0, 1}, 1, std::nanf("")},
        // No joystick at those positions.
        {{channel::joystick_button, 1, 1, 0}, 0, 0.0f},
        {{channel::joystick_button, -1, 1, 0}, 0, 0.0f},
        {{channel::joystick_hat, 1, 0, 1}, 0, 0.0f},
        {{channel::joystick_axis, 1, 0, 0}, 0, std::nanf("")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.c.value(), c.value) << ::testing::PrintToString(c.c);
        // NaN is unequal even to itself, so these rows have to be skipped and can't simply be
        // compared.
        if (!std::isnan(c.fraction)) {
            // The type number is passed across unchanged, which relies on both records numbering
            // the types used here alike.
            EXPECT_EQ(sdl_button(c.c.type, c.c.device, c.c.code, c.c.extra).value(), c.fraction)
                << ::testing::PrintToString(c.c);
        }
    }
}

// Reads the stick's current position through value(), where no earlier event plays a part, so
// these rows do not depend on their order. The limits are those of the event test: 16385 for a
// half axis, 16383 and 32766 for the two steps. The side the stick is not on reads 0.
TEST_F(DeviceInput, AxisValuesAtTheLimits) {
    using c = channel;
    const struct {
        std::int16_t position;
        channel c;
        std::int32_t value;
    } cases[] = {
        {16384, {c::joystick_half_axis, 0, 1, 1}, 0},
        {16385, {c::joystick_half_axis, 0, 1, 1}, 1},
        {-16384, {c::joystick_half_axis, 0, 1, -1}, 0},
        {-16385, {c::joystick_half_axis, 0, 1, -1}, 1},
        {16382, {c::joystick_stepped_axis, 0, 1, 1}, 0},
        {16383, {c::joystick_stepped_axis, 0, 1, 1}, 1},
        {32765, {c::joystick_stepped_axis, 0, 1, 1}, 1},
        {32766, {c::joystick_stepped_axis, 0, 1, 1}, 2},
        {32767, {c::joystick_stepped_axis, 0, 1, -1}, 0},
        {-32768, {c::joystick_stepped_axis, 0, 1, -1}, 2},
        {-32768, {c::joystick_axis, 0, 1, 0}, -32768},
    };
    for (const auto& c : cases) {
        set_axis(1, c.position);
        EXPECT_EQ(c.c.value(), c.value) << c.position << " " << ::testing::PrintToString(c.c);
    }

    // Only the sign of the direction counts: -3 at -16384 gives 16384 / 32767 just as -1 does,
    // while 0 gives 0.0. -32768 is capped at 1.0. The gamepad rows stay at 0.0 although the
    // joystick's axis is at its end.
    const struct {
        std::int16_t position;
        sdl_button b;
        float value;
    } fractions[] = {
        {32767, {sdl_button::joystick_half_axis, 0, 1, 1}, 1.0f},
        {32767, {sdl_button::joystick_half_axis, 0, 1, -1}, 0.0f},
        {-32768, {sdl_button::joystick_half_axis, 0, 1, -1}, 1.0f},
        {-32767, {sdl_button::joystick_half_axis, 0, 1, -1}, 1.0f},
        {-16384, {sdl_button::joystick_half_axis, 0, 1, -1}, static_cast<float>(16384 / 32767.0)},
        {-16384, {sdl_button::joystick_half_axis, 0, 1, 0}, 0.0f},
        {-16384, {sdl_button::joystick_half_axis, 0, 1, -3}, static_cast<float>(16384 / 32767.0)},
        {32767, {sdl_button::gamepad_half_axis, 0, 1, 1}, 0.0f},
        {32767, {sdl_button::gamepad_button, 0, 1, 0}, 0.0f},
    };
    for (const auto& f : fractions) {
        set_axis(1, f.position);
        EXPECT_EQ(f.b.value(), f.value) << f.position << " " << ::testing::PrintToString(f.b);
    }
}

// The key 'a' is found through the layout, which puts it on scancode 4, so setting that one
// scancode must show in the key and the raw key of both records, and not in 'b'.
TEST_F(DeviceInput, KeyValuesFollowSdlsKeyboardState) {
    constexpr std::int32_t scancode_a = 4;
    const channel key_a(channel::key, 0, 'a', 0);
    const channel raw_a(channel::raw_key, 0, scancode_a, 0);
    const channel key_b(channel::key, 0, 'b', 0);
    const sdl_button button_a(sdl_button::key, 0, 'a', 0);
    const sdl_button raw_button_a(sdl_button::raw_key, 0, scancode_a, 0);
    EXPECT_EQ(key_a.value(), 0);
    EXPECT_EQ(raw_a.value(), 0);

    // Writes SDL's keyboard state directly; value() is expected to follow it without any key event
    // being translated.
    sdl::set_scancode_down(scancode_a, true);
    EXPECT_EQ(key_a.value(), 1);
    EXPECT_EQ(raw_a.value(), 1);
    EXPECT_EQ(key_b.value(), 0);
    EXPECT_EQ(button_a.value(), 1.0f);
    EXPECT_EQ(raw_button_a.value(), 1.0f);
    // Scancodes outside SDL's state, and keys no scancode produces.
    for (const std::int32_t scancode : {-1, 0, 512, 100000, int32_min})
        EXPECT_EQ(channel(channel::raw_key, 0, scancode, 0).value(), 0) << scancode;
    EXPECT_EQ(channel(channel::key, 0, 0x1FFFFF, 0).value(), 0);
    EXPECT_EQ(channel(channel::key, 0, -1, 0).value(), 0);

    sdl::set_scancode_down(scancode_a, false);
    EXPECT_EQ(key_a.value(), 0);
    EXPECT_EQ(raw_button_a.value(), 0.0f);
}

// SDL keeps button n at bit n - 1 of its mask, so 1 to 32 shift by 0 to 31. Button 0 would shift
// by -1 and 33 by 32, both undefined for a 32-bit value.
TEST_F(DeviceInput, MouseButtonsOutsideTheMaskAreReleased) {
    // No button is down under the dummy driver; the numbers outside 1 to 32 must not shift
    // the mask by a negative or too large count.
    for (const std::int32_t button : {1, 3, 32, 0, -1, 33, 99, int32_min}) {
        EXPECT_EQ(channel(channel::mouse_button, 0, button, 0).value(), 0) << button;
        EXPECT_EQ(sdl_button(sdl_button::mouse_button, 0, button, 0).value(), 0.0f) << button;
    }
}

// The set takes the maximum, not the sum, and starts from 0. At -20000 the whole axis alone would
// be negative, so 0 is read; the stepped half then adds a 1. At -32766 the step gives 2, and at
// 30000 the raw axis value outweighs the rest.
TEST_F(DeviceInput, SetValueIsTheLargestChannelValueAtLeastZero) {
    raw_input_channel_set set;
    EXPECT_EQ(set.value(), 0);

    set.add(channel(channel::joystick_axis, 0, 1, 0));
    set_axis(1, -20000);
    EXPECT_EQ(set.value(), 0);

    set.add_key('a');
    set.add(channel(channel::joystick_stepped_axis, 0, 1, -1));
    EXPECT_EQ(set.value(), 1);
    sdl::set_scancode_down(4, true);
    // The key and the step are both at 1 now; a sum would give 2.
    EXPECT_EQ(set.value(), 1);
    set_axis(1, -32766);
    EXPECT_EQ(set.value(), 2);
    sdl::set_scancode_down(4, false);
    set_axis(1, 30000);
    EXPECT_EQ(set.value(), 30000);
}

}  // namespace
}  // namespace tarvine
