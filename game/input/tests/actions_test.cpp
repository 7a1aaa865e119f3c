#include "game/input/actions.hpp"

#include <gtest/gtest.h>

#include <optional>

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

// A press in polls whose presses reach no one (a window sliding) is the next reader's, held or
// not: up pressed and held, and jump pressed and let go, in two such polls; in the third, read
// as usual, both are pressed (up from the controller too), and a fourth has no press.
TEST(ActionTable, PressesHeldOverCountOnceForTheNextReader) {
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
    EXPECT_TRUE(table.state(jump).pressed) << "a press let go while it was held over was lost";
    EXPECT_FALSE(table.state(jump).held);
    EXPECT_EQ(table.state(up).hold_ticks, 2u);
    table.begin_poll();
    table.end_poll();
    EXPECT_FALSE(table.state(up).pressed) << "a press held over outlived the poll that read it";
    EXPECT_FALSE(table.state(jump).pressed) << "a press held over outlived the poll that read it";
    EXPECT_TRUE(table.state(up).held);
}

// What a window opened by a key takes of it: nothing, until it is pressed again. Left held and
// jump pressed and let go as the marks are taken read as let go, also through repeats, the
// directions and entry 11, and also when the presses are held over; fire pressed after the marks
// counts. Once the marks are given back, left reads as held again.
TEST(ActionTable, WhatWasPressedBeforeTheMarksReadsAsLetGo) {
    action_table table;
    table.begin_poll();
    table.set_source(left, bound_key_slot, true);
    table.set_source(jump, controller_slot, true);
    table.set_source(jump, controller_slot, false);
    table.end_poll();
    const std::optional<press_marks> before = table.ignore_current();
    EXPECT_FALSE(before.has_value());
    EXPECT_FALSE(table.state(left).held) << "the key that opened the window reached it";
    EXPECT_FALSE(table.state(jump).pressed) << "the press that opened the window reached it";
    EXPECT_FALSE(table.joystick_state(jump).pressed);
    EXPECT_FALSE(table.state(any).held);
    EXPECT_EQ(table.horizontal(), 0);
    for (int poll = 0; poll < 40; ++poll) {
        table.hold_over_presses();
        table.begin_poll();
        table.end_poll();
        ASSERT_FALSE(table.pressed_or_repeated(left, false)) << "a repeat in poll " << poll;
        ASSERT_FALSE(table.state(jump).pressed) << "held over into poll " << poll;
    }
    table.begin_poll();
    table.set_source(fire, bound_key_slot, true);
    table.end_poll();
    EXPECT_TRUE(table.state(fire).pressed);
    EXPECT_TRUE(table.state(any).pressed);

    // A nested window ignores fire too; the outer one sees it again once the inner is gone.
    const std::optional<press_marks> outer = table.ignore_current();
    EXPECT_TRUE(outer.has_value());
    EXPECT_FALSE(table.state(fire).held);
    table.restore_ignored(outer);
    EXPECT_TRUE(table.state(fire).held);

    // Left let go and pressed again is a new press.
    table.begin_poll();
    table.set_source(left, bound_key_slot, false);
    table.set_source(left, bound_key_slot, true);
    table.end_poll();
    EXPECT_TRUE(table.state(left).pressed);
    EXPECT_EQ(table.horizontal(), -1);

    table.restore_ignored(before);
    EXPECT_TRUE(table.state(left).held);
    // Clearing keeps the counts, so marks taken before stay apart from the presses to come.
    const std::optional<press_marks> cleared = table.ignore_current();
    table.clear();
    table.begin_poll();
    table.set_source(left, bound_key_slot, true);
    table.end_poll();
    EXPECT_TRUE(table.state(left).pressed) << "a press after clearing was taken for an old one";
    table.restore_ignored(cleared);
}

// A press that a window sliding away held over, read by no screen yet, is no one's: the window
// opened next takes it. Left, pressed in a poll a screen read, reads as let go in that window;
// jump, pressed and let go while the other slid, and up from the controller, still held, count
// once for it.
TEST(ActionTable, APressHeldOverAsAWindowOpensIsThatWindows) {
    action_table table;
    table.begin_poll();
    table.set_source(left, bound_key_slot, true);
    table.end_poll();
    table.begin_poll();
    table.set_source(jump, bound_key_slot, true);
    table.set_source(jump, bound_key_slot, false);
    table.set_source(up, controller_slot, true);
    table.end_poll();
    table.hold_over_presses();
    const std::optional<press_marks> before = table.ignore_current();
    EXPECT_FALSE(table.state(left).held) << "the key held before the slide reached the window";
    table.begin_poll();
    table.end_poll();
    EXPECT_TRUE(table.state(jump).pressed) << "a press made while the window before slid was lost";
    EXPECT_TRUE(table.state(up).pressed) << "a press made while the window before slid was lost";
    EXPECT_TRUE(table.joystick_state(up).pressed);
    EXPECT_TRUE(table.state(any).pressed);
    table.begin_poll();
    table.end_poll();
    EXPECT_FALSE(table.state(jump).pressed) << "a press counted twice";
    EXPECT_TRUE(table.state(up).held);
    EXPECT_FALSE(table.state(left).held);
    table.restore_ignored(before);
}

// What a window of irreversible choices takes of confirm once it is shown: only presses made
// from then on. Confirm and jump (one key) pressed while a window slid, held over, and left held:
// from the marks on confirm reads as let go, also as the marks of a window made when none were
// taken, and jump still counts its press; confirm let go and pressed again counts. Giving back
// what was ignored before ends it.
TEST(ActionTable, AConfirmationHeldOverReadsAsLetGoFromTheMarkOn) {
    for (const bool marks_before : {true, false}) {
        SCOPED_TRACE(marks_before ? "a window's marks taken" : "no marks taken before");
        action_table table;
        table.begin_poll();
        table.set_source(confirm, bound_key_slot, true);
        table.set_source(jump, bound_key_slot, true);
        table.set_source(confirm, controller_slot, true);
        table.end_poll();
        table.hold_over_presses();
        const std::optional<press_marks> before =
            marks_before ? table.ignore_current() : std::optional<press_marks>{};
        table.ignore_current_of(confirm);
        table.begin_poll();
        table.end_poll();
        EXPECT_FALSE(table.state(confirm).pressed) << "a confirmation typed ahead was taken";
        EXPECT_FALSE(table.state(confirm).held);
        EXPECT_FALSE(table.joystick_state(confirm).pressed);
        EXPECT_FALSE(table.pressed_or_repeated(confirm, false));
        EXPECT_TRUE(table.state(jump).pressed) << "another action's press held over was lost";
        EXPECT_TRUE(table.state(any).pressed);

        table.begin_poll();
        table.set_source(confirm, bound_key_slot, false);
        table.set_source(confirm, controller_slot, false);
        table.end_poll();
        table.begin_poll();
        table.set_source(confirm, bound_key_slot, true);
        table.end_poll();
        EXPECT_TRUE(table.state(confirm).pressed) << "a confirmation made after the mark was lost";
        table.restore_ignored(before);
        EXPECT_TRUE(table.state(confirm).held);
    }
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
