#include "game/input/actions.hpp"

#include <gtest/gtest.h>

namespace tarvine::corvel::input {
namespace {

TEST(ActionTable, ASourceDrivesItsActionUntilTheLastSourceGoes) {
    action_table table;
    table.begin_poll();
    table.set_source(jump, bound_key_slot, true);
    table.set_source(jump, first_default_key_slot + 1, true);
    table.set_source(jump, bound_key_slot, false);
    EXPECT_TRUE(table.state(jump).held);
    EXPECT_TRUE(table.state(jump).pressed);
    // Only the controller slot drives the controller-only state.
    EXPECT_FALSE(table.joystick_state(jump).held);
    table.set_source(jump, first_default_key_slot + 1, false);
    EXPECT_FALSE(table.state(jump).held);
    EXPECT_TRUE(table.state(jump).pressed);

    table.set_source(fire, controller_slot, true);
    table.set_dpad(up, true);
    EXPECT_TRUE(table.joystick_state(fire).held);
    EXPECT_TRUE(table.state(up).held);
    EXPECT_FALSE(table.joystick_state(up).held);
    // Entry 11 waits for the end of the poll.
    EXPECT_FALSE(table.state(any).held);
    table.end_poll();
    EXPECT_TRUE(table.state(any).held);
    EXPECT_TRUE(table.state(any).pressed);
    EXPECT_TRUE(table.joystick_state(any).held);

    table.release_controller();
    EXPECT_FALSE(table.state(fire).held);
    EXPECT_FALSE(table.joystick_state(fire).held);
    EXPECT_FALSE(table.state(up).held);
    EXPECT_FALSE(table.source(up, dpad_slot));
}

TEST(ActionTable, HeldActionsRepeatEvery16Polls) {
    action_table table;
    table.begin_poll();
    table.set_source(left, controller_slot, true);
    table.end_poll();
    std::string repeats;
    for (int poll = 0; poll <= 33; ++poll) {
        if (poll > 0) {
            table.begin_poll();
            table.end_poll();
        }
        EXPECT_EQ(table.state(left).hold_ticks, static_cast<std::uint32_t>(poll));
        if (table.pressed_or_repeated(left, false))
            repeats += std::to_string(poll) + " ";
        EXPECT_EQ(table.pressed_or_repeated(left, true), table.pressed_or_repeated(left, false));
    }
    EXPECT_EQ(repeats, "0 16 32 ");
    EXPECT_EQ(table.horizontal(), -1);
    EXPECT_EQ(table.vertical(), 0);
    // Entry 11 counts 1 while anything is held; it repeats only on a press.
    EXPECT_EQ(table.state(any).hold_ticks, 1u);

    table.clear();
    EXPECT_FALSE(table.state(left).held);
    EXPECT_FALSE(table.source(left, controller_slot));
    EXPECT_EQ(table.horizontal(), 0);
}

// A press in polls whose presses reach no one (a window sliding) is the next reader's while it
// is held: up pressed and held, and jump pressed and let go, in two such polls; in the third,
// read as usual, up is pressed (from the controller too) and jump not, and a fourth has no press.
TEST(ActionTable, PressesHeldOverStayPressedWhileHeld) {
    action_table table;
    table.begin_poll();
    table.set_source(up, controller_slot, true);
    table.set_source(jump, bound_key_slot, true);
    table.end_poll();
    table.hold_over_presses();
    table.begin_poll();
    table.set_source(jump, bound_key_slot, false);
    table.end_poll();
    table.hold_over_presses();
    table.begin_poll();
    table.end_poll();
    EXPECT_TRUE(table.state(up).pressed) << "a press held over was lost";
    EXPECT_TRUE(table.joystick_state(up).pressed);
    EXPECT_TRUE(table.state(any).pressed);
    EXPECT_FALSE(table.state(jump).pressed) << "a press let go while held over stayed";
    EXPECT_EQ(table.state(up).hold_ticks, 2u);
    table.begin_poll();
    table.end_poll();
    EXPECT_FALSE(table.state(up).pressed) << "a press held over outlived the poll that read it";
    EXPECT_TRUE(table.state(up).held);
}

TEST(ActionGroups, WhichBoundKeysTakeADefaultKeyAway) {
    std::string groups;
    for (int a = 0; a < action_count; ++a) {
        for (int other = 0; other < action_count; ++other)
            groups += in_group(a, other) ? '1' : '.';
        groups += ' ';
    }
    EXPECT_EQ(groups,
              "11111111111 11111111111 11111111111 11111111111 "
              "111111111.. 111111111.. 111111111.. 111111111.. 111111111.. "
              "1111.....11 1111.....11 ");
}

}  // namespace
}  // namespace tarvine::corvel::input
