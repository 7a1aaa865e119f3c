/*
 * Checks the translation between event records and SDL2's events, mostly by pushing records and
 * reading them back. The fixture holds SDL for the length of a test and starts it with an empty
 * queue; drain then collects what the test caused. Virtual joysticks supply device events from SDL
 * itself, and raw SDL_Event pushes cover kinds that a record cannot express.
 */
#include "tarvine/libs/sdl/sdl_event.hpp"

#include <gtest/gtest.h>

#include <SDL.h>

#include <optional>
#include <string>
#include <vector>

#include "tarvine/core/error.hpp"
#include "tarvine/libs/sdl/sdl_system.hpp"
#include "tarvine/libs/sdl/sdl_virtual_joystick.hpp"
#include "tarvine/testing/expect_error.hpp"

namespace tarvine::sdl {

// GoogleTest finds this by argument-dependent lookup when it prints a failed comparison, so it has
// to sit in the namespace of event. The int casts make byte-sized fields print as numbers and not
// as characters.
void PrintTo(const event& e, std::ostream* out) {
    *out << "{type 0x" << std::hex << static_cast<std::uint32_t>(e.type) << std::dec << " which "
         << e.which << " key " << e.key << " scancode " << e.scancode << " mod " << e.mod
         << " repeat " << e.repeat << " down " << e.down << " button " << int(e.button) << " axis "
         << int(e.axis) << " hat " << int(e.hat) << " value " << e.value << " text '" << e.text
         << "'}";
}

namespace {

// Video too: SDL2 drops text events until its video part has started text input.
class SdlEvent : public ::testing::Test {
protected:
    // SDL is already running here, since the member is built before SetUp. Events of the start,
    // such as those for devices already connected, are thrown away.
    void SetUp() override {
        while (poll_event()) {
        }
    }

    // Outlives the body of the test, so virtual joysticks declared there are unplugged while SDL
    // still runs. The gamepad flag brings in the joystick subsystem too.
    sdl_system sdl_{sdl_init_video | sdl_init_gamepad};
};

std::vector<event> drain() {
    std::vector<event> events;
    while (auto e = poll_event())
        events.push_back(std::move(*e));
    return events;
}

TEST_F(SdlEvent, RecordsComeBackAsPushed) {
    const auto make = [](event_type type) {
        event e;
        e.type = type;
        return e;
    };
    std::vector<event> cases;
    cases.push_back(make(event_type::quit));
    for (const bool down : {true, false}) {
        event key = make(down ? event_type::key_down : event_type::key_up);
        key.key = 0x4000010B;  // next track: a number SDL2 gives another value
        // 267 is 0x10B, so the key above is this scancode with bit 30 set, SDL's form for keys
        // that have no character.
        key.scancode = 267;
        key.mod = keymod_alt | keymod_shift;
        key.down = down;
        key.repeat = down;
        cases.push_back(key);
    }
    event text = make(event_type::text_input);
    // The longest text that fits: SDL2's text event has 32 bytes, one of them for the closing
    // zero.
    text.text = std::string(31, 'x');
    cases.push_back(text);
    // Not valid UTF-8: 0xFF occurs in no sequence, and 0xC3 starts one that is cut off.
    text.text = "a\xFF\xC3";  // the bytes pass as they are
    cases.push_back(text);
    event mouse = make(event_type::mouse_button_down);
    mouse.button = 3;
    mouse.down = true;
    mouse.x = 12;
    mouse.y = 34;
    cases.push_back(mouse);
    event axis = make(event_type::joystick_axis_motion);
    axis.which = 7;
    axis.axis = 1;
    // With the 32767 below, this covers both ends of the signed 16-bit range.
    axis.value = -32768;
    cases.push_back(axis);
    axis.type = event_type::gamepad_axis_motion;
    axis.value = 32767;
    cases.push_back(axis);
    event hat = make(event_type::joystick_hat_motion);
    hat.which = 2;
    hat.hat = 1;
    // SDL_HAT_UP (1) and SDL_HAT_LEFT (8) together, a diagonal.
    hat.value = 9;
    cases.push_back(hat);
    for (const auto type : {event_type::joystick_button_down, event_type::gamepad_button_up}) {
        event button = make(type);
        button.which = 4;
        // The highest of the 15 gamepad buttons, the d-pad's right.
        button.button = 14;
        button.down = type == event_type::joystick_button_down;
        cases.push_back(button);
    }
    // Only the gamepad's removal belongs in the list; a joystick's comes back as two records and
    // is tried separately below.
    event removed = make(event_type::gamepad_removed);
    removed.which = 12;
    cases.push_back(removed);
    for (const auto type : {event_type::drop_file, event_type::drop_text}) {
        event drop = make(type);
        drop.text = "/tmp/saved game \xC3\xA9.sav";
        cases.push_back(drop);
    }

    for (const event& e : cases)
        push_event(e);
    // One comparison covers both content and order, since the queue hands events out in the order
    // they were pushed.
    EXPECT_EQ(drain(), cases);

    // SDL2 cannot tell whether a removed joystick was a gamepad, so it reports both, the
    // gamepad first.
    removed.type = event_type::joystick_removed;
    push_event(removed);
    const auto events = drain();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].type, event_type::gamepad_removed);
    EXPECT_EQ(events[0].which, 12);
    EXPECT_EQ(events[1], removed);
}

// SDL2's own added events carry a device index, which would be ambiguous once devices change; the
// record must hold the instance id instead.
TEST_F(SdlEvent, DeviceAddedEventsCarryTheInstanceId) {
    virtual_joystick first(virtual_joystick::kind::joystick, "First");
    virtual_joystick second(virtual_joystick::kind::gamepad, "Second");
    std::vector<std::pair<event_type, joystick_id>> added;
    for (const event& e : drain())
        if (e.type == event_type::joystick_added || e.type == event_type::gamepad_added)
            added.emplace_back(e.type, e.which);
    // Three records from two devices: the plain joystick gives one, the gamepad one in each role.
    EXPECT_EQ(added, (std::vector<std::pair<event_type, joystick_id>>{
                         {event_type::joystick_added, first.id()},
                         {event_type::gamepad_added, second.id()},
                         {event_type::joystick_added, second.id()}}));

    // Pushed ones too; a device that is gone has no index to carry.
    event pushed;
    pushed.type = event_type::joystick_added;
    pushed.which = second.id();
    push_event(pushed);
    first.detach();
    // Takes the event pushed for the second device and whatever the unplugging of the first
    // reported, so that only the next push is left to look at.
    drain();
    pushed.which = first.id();
    push_event(pushed);
    const auto events = drain();
    ASSERT_EQ(events.size(), 1u);
    // SDL's value for no instance.
    EXPECT_EQ(events[0].which, -1);
}

TEST_F(SdlEvent, VirtualControllerMovesReachTheQueue) {
    virtual_joystick pad(virtual_joystick::kind::joystick, "Stick");
    // Removes the report of the new device, which would otherwise be among the moves.
    drain();
    // The highest control of each sort on a plain joystick: axis 1 of 2, button 3 of 4 and hat 0,
    // the only one.
    pad.set_axis(1, 20000);
    pad.set_button(3, true);
    pad.set_hat(0, 2);
    std::vector<std::string> seen;
    // The setters only store values; polling is when SDL turns them into events.
    for (const event& e : drain()) {
        EXPECT_EQ(e.which, pad.id());
        // An entry reads type:axis,button,hat,value. The types are SDL's numbers: 1536 (0x600) is
        // an axis move, 1538 (0x602) a hat move and 1539 (0x603) a button press.
        seen.push_back(std::to_string(static_cast<std::uint32_t>(e.type)) + ":" +
                       std::to_string(e.axis) + "," + std::to_string(e.button) + "," +
                       std::to_string(e.hat) + "," + std::to_string(e.value));
    }
    // SDL reports an axis's resting value with its first move.
    EXPECT_EQ(seen, (std::vector<std::string>{"1536:1,0,0,0", "1536:1,0,0,20000", "1539:0,3,0,0",
                                              "1538:0,0,0,2"}));
}

TEST_F(SdlEvent, EveryDropTextIsFreedWhoeverTakesIt) {
    // LeakSanitizer checks: the layer frees SDL's copy for every drop, read or not.
    event drop;
    drop.type = event_type::drop_file;
    for (int i = 0; i < 100; ++i) {
        drop.text = "/tmp/file" + std::to_string(i);
        push_event(drop);
        drop.type =
            drop.type == event_type::drop_file ? event_type::drop_text : event_type::drop_file;
    }
    // A drop event without text: its file pointer is null after SDL_zero, and reading it must cope
    // with that.
    SDL_Event begin;
    SDL_zero(begin);
    begin.type = SDL_DROPBEGIN;
    SDL_PushEvent(&begin);
    // The 100 drops, half files and half texts, and the one SDL_DROPBEGIN.
    EXPECT_EQ(drain().size(), 101u);
}

TEST_F(SdlEvent, RecordsWithoutSdl2FormAreRefused) {
    testing::expect_error<error>([] { push_event(event()); },
                                 "An event without a type cannot be pushed");
    event text;
    text.type = event_type::text_input;
    // One byte over the limit, as the closing zero would no longer fit in SDL2's 32.
    text.text = std::string(32, 'x');
    testing::expect_error<error>([&] { push_event(text); }, "A text event holds at most 31 bytes");
    // A refused record must not reach the queue in part.
    EXPECT_TRUE(drain().empty());
}

TEST_F(SdlEvent, EventsTheRecordDoesNotDescribeHaveNoType) {
    SDL_Event e;
    SDL_zero(e);
    e.type = SDL_USEREVENT;
    SDL_PushEvent(&e);
    const auto events = drain();
    ASSERT_EQ(events.size(), 1u);
    // The event still comes back, as a default record: an empty result would tell drain that the
    // queue was finished.
    EXPECT_EQ(events[0], event());
}

TEST_F(SdlEvent, WaitTakesAPendingEvent) {
    event quit;
    quit.type = event_type::quit;
    push_event(quit);
    // The event is already queued, so the call has something to return and does not block the
    // test.
    const auto e = wait_event();
    ASSERT_TRUE(e);
    EXPECT_EQ(e->type, event_type::quit);
}

}  // namespace
}  // namespace tarvine::sdl
