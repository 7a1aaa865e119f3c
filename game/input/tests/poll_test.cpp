/*
 * Tests what one poll makes of the queued SDL events: held and pressed actions, calls to the
 * receiver, keys queued for next_key(), a full-screen switch, an import or a quit. Most of it is
 * written as tick rows, each with the events to push before a poll and the outcome expected after
 * it. run() plays the rows in order on one input, so holds, counts and leftover events carry over
 * from row to row. Time is a number that the test sets, which makes the waiting of Alt exact.
 * Tests about devices, dropped files and blocking polls call poll() directly.
 */
#include "game/input/game_input.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "game/config/config.hpp"
#include "game/config/tests/scratch_config.hpp"
#include "game/input/key_receiver.hpp"
#include "game/input/quit_exception.hpp"
#include "tarvine/libs/sdl/sdl_event.hpp"
#include "tarvine/libs/sdl/sdl_gamepad.hpp"
#include "tarvine/libs/sdl/sdl_key_codes.hpp"
#include "tarvine/libs/sdl/sdl_system.hpp"
#include "tarvine/libs/sdl/sdl_virtual_joystick.hpp"
#include "tarvine/testing/log_capture.hpp"

namespace tarvine::corvel {
namespace {

using input::action_name;
using sdl::event_type;
using sdl::virtual_joystick;
using poll_pad_kind = virtual_joystick::kind;

// Keeps the calls in order. A key arrives as {0, key code} and a typed character as {code point,
// 0}, so one list shows both and how they interleave.
struct recording_receiver : key_receiver {
    void on_key(int character, int key_code) override { calls.emplace_back(character, key_code); }
    std::vector<std::pair<int, int>> calls;
};

// The modifiers travel with each event: pushing Alt down does not mark a later Return, which needs
// its own mod argument.
void push_key(std::int32_t key, bool down, std::uint16_t mod = 0, bool repeat = false) {
    sdl::event e;
    e.type = down ? event_type::key_down : event_type::key_up;
    e.key = key;
    e.down = down;
    e.mod = mod;
    e.repeat = repeat;
    sdl::push_event(e);
}

void push_text(const std::string& text) {
    sdl::event e;
    e.type = event_type::text_input;
    e.text = text;
    sdl::push_event(e);
}

// Pushes the announcement alone; the device with this id stays as it was.
void push_device_event(event_type type, sdl::joystick_id id) {
    sdl::event e;
    e.type = type;
    e.which = id;
    sdl::push_event(e);
}

// Actions held or pressed, as "name:" with H (held), P (pressed) and the hold count.
std::string rendered(const input::action_table& table, bool joystick_only) {
    std::string text;
    // Runs up to and including input::any, which is no action of its own and is named by hand
    // below.
    for (int action = 0; action <= input::any; ++action) {
        const auto& s = joystick_only ? table.joystick_state(action) : table.state(action);
        // Idle entries are left out, so an empty text means no input at all. A tap within one tick
        // reads "jump:P0", the first tick of a hold "jump:HP0" and the next one "jump:H1".
        if (!s.held && !s.pressed)
            continue;
        if (!text.empty())
            text += ' ';
        text += action == input::any ? "any" : action_name(action);
        text += ':';
        if (s.held)
            text += 'H';
        if (s.pressed)
            text += 'P';
        text += std::to_string(s.hold_ticks);
    }
    return text;
}

// One poll with its expected outcome. The events are pushed by a function, not listed, so a row
// can also move the clock or a pad.
struct tick {
    const char* name;
    // May be null for a tick in which nothing new happens.
    std::function<void()> before;
    const char* state;
    const char* joystick_state;
    // Keys that next_key() hands out after the poll, up to its -1.
    std::vector<std::int32_t> typed;
    std::vector<std::pair<int, int>> received;
    // Whether the poll ends in a quit_exception; the states are compared in that case too.
    bool quits = false;
    bool without_receiver = false;
};

// SDL with video (text events need it) and gamepads, a store on a scratch file and the input
// on it.
class Poll : public ::testing::Test {
protected:
    // The callbacks only record: they count switches, collect names and return the clock value the
    // test has set.
    void SetUp() override {
        input_.set_full_screen_toggle([this] { ++full_screen_toggles_; });
        input_.set_clock([this] { return now_ms_; });
        input_.set_saved_game_import(
            [this](const std::string& name) { imported_.push_back(name); });
        // Empties the queue of what starting SDL put there, so the first row sees just its own
        // events.
        while (sdl::poll_event()) {
        }
    }
    // Closes the controller while SDL and the store, both members of the fixture, still exist.
    void TearDown() override { input_.close_controller(); }

    // Plays the rows against one input without resetting it. A row therefore depends on those
    // above it, and moving or removing one changes the counts expected further down.
    void run(const std::vector<tick>& ticks) {
        for (const tick& t : ticks) {
            SCOPED_TRACE(t.name);
            // Calls are compared for one tick at a time, while actions go on from the tick before.
            receiver_.calls.clear();
            if (t.before)
                t.before();
            bool quit = false;
            // A quit leaves poll() as an exception. It is caught here so that the rest of the row
            // is still checked and the next row can take up the events left in the queue.
            try {
                input_.poll(t.without_receiver ? nullptr : &receiver_, false);
            } catch (const quit_exception&) {
                quit = true;
            }
            std::vector<std::int32_t> typed;
            // Empties the key queue, as -1 says that no key is left.
            for (int key; (key = input_.next_key()) != -1;)
                typed.push_back(key);
            EXPECT_EQ(quit, t.quits);
            EXPECT_EQ(rendered(input_.actions(), false), t.state);
            EXPECT_EQ(rendered(input_.actions(), true), t.joystick_state);
            EXPECT_EQ(typed, t.typed);
            EXPECT_EQ(receiver_.calls, t.received);
        }
    }

    // The members below depend on this order: the input holds on to the store, which works on the
    // scratch file, and SDL outlives them all.
    sdl_system sdl_{sdl_init_video | sdl_init_gamepad};
    testing::scratch_config config_;
    std::unique_ptr<config_store> store_ = config_.store();
    game_input input_{*store_};
    recording_receiver receiver_;
    int full_screen_toggles_ = 0;
    std::vector<std::string> imported_;
    // The starting value is the zero point of the times in the Alt test, where at(50) sets 1050.
    std::uint64_t now_ms_ = 1000;
};

TEST_F(Poll, KeyboardTicks) {
    input_.open_controller();
    // Z drives jump and confirm together, and X fire and cancel. An action's hold count runs 0, 1,
    // 2 and so on, while that of any stays at 1 in a completed poll with something held.
    run({
        {"Z down and up in one tick",
         [] {
             // Both events reach the same poll. The press still has to show for that tick,
             // although nothing is held once it ends.
             push_key('z', true);
             push_key('z', false);
         },
         "jump:P0 confirm:P0 any:P0",
         "",
         {},
         {{0, 'z'}}},
        {"a press lasts one tick", nullptr, "", "", {}, {}},
        {"Z held", [] { push_key('z', true); }, "jump:HP0 confirm:HP0 any:HP1", "", {}, {{0, 'z'}}},
        {"Z still held", nullptr, "jump:H1 confirm:H1 any:H1", "", {}, {}},
        {"a key repeat types again",
         [] { push_key('z', true); },
         "jump:H2 confirm:H2 any:H1",
         "",
         {},
         {{0, 'z'}}},
        {"Z released", [] { push_key('z', false); }, "", "", {}, {}},
        {"Alt alone",
         [] {
             // The clock stands still throughout this test, so it is the release, not the passing
             // of time, that lets the held-back Alt through as a press.
             push_key(sdl::key_left_alt, true, sdl::keymod_alt);
             push_key(sdl::key_left_alt, false);
         },
         "fire:P0 cancel:P0 any:P0",
         "",
         {},
         {{0, sdl::key_left_alt}}},
        // Return would open the inventory or choose in a menu as well; a key repeat does not
        // switch again.
        {"Alt+Return toggles full screen and does nothing else",
         [] {
             // No press of Alt itself is pushed here: the modifier on Return is enough to make the
             // chord. The second event is marked as a repeat, and the release is swallowed with
             // the rest.
             push_key(sdl::key_return, true, sdl::keymod_alt);
             push_key(sdl::key_return, true, sdl::keymod_alt, true);
             push_key(sdl::key_return, false, sdl::keymod_alt);
         },
         "",
         "",
         {},
         {}},
        {"X held", [] { push_key('x', true); }, "fire:HP0 cancel:HP0 any:HP1", "", {}, {{0, 'x'}}},
        {"Alt+F4 quits before F4 is looked up, leaving later events queued",
         [] {
             // The quit is thrown at this event, so the Z behind it stays queued and shows up as a
             // fresh press in the next row. X is still held from the row before and counts on to 1
             // even though the poll does not finish.
             push_key(sdl::key_f4, true, sdl::keymod_alt);
             push_key('z', true);
         },
         // Entry 11 is not recomputed: its count went on.
         "fire:H1 cancel:H1 any:H2",
         "",
         {},
         {},
         true},
        {"the events after the quit",
         nullptr,
         "jump:HP0 fire:H2 confirm:HP0 cancel:H2 any:HP1",
         "",
         {},
         {{0, 'z'}}},
        {"released",
         [] {
             // Releases both keys so that the rows after this one start with nothing held.
             push_key('z', false);
             push_key('x', false);
         },
         "",
         "",
         {},
         {}},
        {"an unused key is queued",
         [] { push_key(sdl::key_f1, true); },
         "",
         "",
         {sdl::key_f1},
         {{0, sdl::key_f1}}},
        {"for one tick", [] { push_key(sdl::key_f1, false); }, "", "", {}, {}},
        {"without a receiver",
         [] { push_key(sdl::key_f1, true); },
         "",
         "",
         {sdl::key_f1},
         {},
         false,
         true},
        {"typed text, ill-formed sequences replaced",
         [] { push_text("a\xFF\xC3"); },
         "",
         "",
         {},
         {{'a', 0}, {0xFFFD, 0}, {0xFFFD, 0}}},
        {"text without a receiver", [] { push_text("b"); }, "", "", {}, {}, false, true},
        {"GUI+Q", [] { push_key('q', true, sdl::keymod_gui); }, "", "", {}, {}, true},
        // SDL ends each poll at a mark it queues at the poll's start; after a quit the mark is
        // still queued, and events pushed since wait for the poll after.
        {"what was left of the quit's poll", nullptr, "", "", {}, {}},
        {"Q alone", [] { push_key('q', true); }, "", "", {'q'}, {{0, 'q'}}},
        {"the window closed",
         [] {
             // A quit event from SDL ends the poll through the same exception as the key chords
             // do.
             sdl::event quit;
             quit.type = event_type::quit;
             sdl::push_event(quit);
         },
         "",
         "",
         {},
         {},
         true},
    });
    // Of the two Return presses above, the repeat must not count.
    EXPECT_EQ(full_screen_toggles_, 1);
}

// Alt casts and leaves menus, and also begins Alt+Return, which does nothing but switch the
// display: Alt's press waits until its time has passed, another key goes down or it is let go,
// and the chord's keys are swallowed until each is let go.
TEST_F(Poll, AltIsHeldBackUntilItCannotBeginAltReturn) {
    input_.open_controller();
    // Taken from the class, so that wait - 1 and wait fall on either side of the real limit. The
    // fixed times need it to be below 300, since 2000 + wait has to come before the 2300 of the
    // next row.
    const std::uint64_t wait = game_input::alt_hold_back_ms;
    // Returns a function instead of pushing at once. The whole table is built before its first row
    // runs, so pushing here would put the events of all rows into the first poll.
    const auto key = [](std::int32_t k, bool down, std::uint16_t mod = 0, bool repeat = false) {
        return [=] { push_key(k, down, mod, repeat); };
    };
    // Sets the clock first and then pushes the row's events, so the poll sees both. Without a
    // function only the time moves on.
    const auto at = [this](std::uint64_t ms, std::function<void()> then = nullptr) {
        return [this, ms, then] {
            now_ms_ = 1000 + ms;
            if (then)
                then();
        };
    };
    // The press carries the left Alt modifier and the release none.
    const auto alt_down = key(sdl::key_left_alt, true, sdl::keymod_left_alt);
    const auto alt_up = key(sdl::key_left_alt, false);
    run({
        {"Alt pressed: held back", at(0, alt_down), "", "", {}, {}},
        {"not yet", at(wait - 1), "", "", {}, {}},
        {"its time has passed",
         at(wait),
         "fire:HP0 cancel:HP0 any:HP1",
         "",
         {},
         {{0, sdl::key_left_alt}}},
        {"let go", at(wait + 20, alt_up), "", "", {}, {}},
        // The chord as a hand plays it, Alt let go well after Return.
        {"Alt again", at(1000, alt_down), "", "", {}, {}},
        {"Return",
         at(1050,
            [] {
                // Return goes down and up while Alt is still held. The display switches, and
                // neither key reaches the actions or the receiver; Alt stays out even when its
                // waiting time runs out in the next row.
                push_key(sdl::key_return, true, sdl::keymod_left_alt);
                push_key(sdl::key_return, false, sdl::keymod_left_alt);
            }),
         "",
         "",
         {},
         {}},
        {"Alt held on", at(1050 + wait), "", "", {}, {}},
        {"Alt let go", at(1400, alt_up), "", "", {}, {}},
        // Held longer than it is held back, Alt drives its actions; the chord lets them go
        // without a press and keeps Alt out of the game until it is let go.
        {"Alt held", at(2000, alt_down), "", "", {}, {}},
        {"Alt passed on",
         at(2000 + wait),
         "fire:HP0 cancel:HP0 any:HP1",
         "",
         {},
         {{0, sdl::key_left_alt}}},
        {"then Return", at(2300, key(sdl::key_return, true, sdl::keymod_left_alt)), "", "", {}, {}},
        {"Alt let go, Return still held and repeating",
         at(2400,
            [] {
                // Alt goes up first, so the repeat that follows carries no modifier and would look
                // like a plain Return. It has to stay swallowed because Return itself has not been
                // let go since the chord.
                push_key(sdl::key_left_alt, false);
                push_key(sdl::key_return, true, 0, true);
            }),
         "",
         "",
         {},
         {}},
        {"Return let go", at(2500, key(sdl::key_return, false)), "", "", {}, {}},
        // Return twice with Alt held: two switches, and Alt is back once it is let go.
        {"Alt, Return, Return",
         at(2600,
            [] {
                push_key(sdl::key_left_alt, true, sdl::keymod_left_alt);
                // Each round lets Return go before pressing it again, so the second press is a new
                // one and not a repeat, and it switches again.
                for (int i = 0; i < 2; ++i) {
                    push_key(sdl::key_return, true, sdl::keymod_left_alt);
                    push_key(sdl::key_return, false, sdl::keymod_left_alt);
                }
                push_key(sdl::key_left_alt, false);
            }),
         "",
         "",
         {},
         {}},
        // Another key passes the held-back Alt on first, in order.
        {"Alt and Z",
         at(3000,
            [] {
                // The Z settles the wait within the same tick, with no time passed. The receiver
                // must see Alt before Z, the order in which they were pressed.
                push_key(sdl::key_left_alt, true, sdl::keymod_left_alt);
                push_key('z', true, sdl::keymod_left_alt);
            }),
         "jump:HP0 fire:HP0 confirm:HP0 cancel:HP0 any:HP1",
         "",
         {},
         {{0, sdl::key_left_alt}, {0, 'z'}}},
        {"both let go",
         at(3100,
            [] {
                push_key('z', false);
                push_key(sdl::key_left_alt, false);
            }),
         "",
         "",
         {},
         {}},
        // A tap over two ticks, let go before its time: a press, as before.
        {"right Alt pressed",
         at(4000, key(sdl::key_right_alt, true, sdl::keymod_right_alt)),
         "",
         "",
         {},
         {}},
        {"right Alt let go",
         at(4050, key(sdl::key_right_alt, false)),
         "fire:P0 cancel:P0 any:P0",
         "",
         {},
         {{0, sdl::key_right_alt}}},
    });
    // One switch comes from the row at 1050, one from 2300 and two from 2600; the repeat at 2400
    // adds none.
    EXPECT_EQ(full_screen_toggles_, 4);
}

TEST_F(Poll, BoundKeysTakeDefaultKeysAway) {
    input_.open_controller();
    // Select moves to left Shift: its default C is jump's bound key now.
    input_.bind_key(input::jump, 'c');
    // Pushes down and up together, so a row leaves nothing held for the next.
    const auto tap = [](std::int32_t key) {
        return [key] {
            push_key(key, true);
            push_key(key, false);
        };
    };
    // A default key goes on working beside a bound one until another action's binding takes it. Z
    // still reaches jump, because confirm, which is bound to it, may share a key with jump. C no
    // longer reaches select, because jump is bound to it now.
    run({
        {"Z: jump by its default key, confirm by its bound key",
         tap('z'),
         "jump:P0 confirm:P0 any:P0",
         "",
         {},
         {{0, 'z'}}},
        {"C: jump only", tap('c'), "jump:P0 any:P0", "", {}, {{0, 'c'}}},
        {"left Shift: select",
         tap(sdl::key_left_shift),
         "select:P0 any:P0",
         "",
         {},
         {{0, sdl::key_left_shift}}},
    });
}

TEST_F(Poll, GamepadTicks) {
    // Has to be attached before the controller is opened below, which picks from the pads present.
    virtual_joystick pad(poll_pad_kind::gamepad, "Pad");
    input_.open_controller();
    // Stops the test at once if the pad did not open as a gamepad, since none of the rows would
    // mean anything then.
    ASSERT_TRUE(input_.pad().is_open_gamepad(pad.id()));
    // The second text shows controller-only state and repeats the first, except for a d-pad button
    // that is bound to nothing. The stick counts beyond 16384 either way, so 16384 itself is still
    // centred and 16385 is not.
    run({
        {"stick at 16384: centred", [&] { pad.set_axis(0, 16384); }, "", "", {}, {}},
        {"16385: right",
         [&] { pad.set_axis(0, 16385); },
         "right:HP0 any:HP1",
         "right:HP0 any:HP1",
         {},
         {}},
        {"-16385: left",
         [&] { pad.set_axis(0, -16385); },
         "left:HP0 any:HP1",
         "left:HP0 any:HP1",
         {},
         {}},
        {"-16384: centred", [&] { pad.set_axis(0, -16384); }, "", "", {}, {}},
        {"down", [&] { pad.set_axis(1, 30000); }, "down:HP0 any:HP1", "down:HP0 any:HP1", {}, {}},
        {"the right stick is not read",
         [&] {
             // Centres the left stick before moving the other two axes. Those stay far out for the
             // rest of the test, so the later rows also show that they add nothing.
             pad.set_axis(1, 0);
             pad.set_axis(2, 30000);
             pad.set_axis(3, -30000);
         },
         "",
         "",
         {},
         {}},
        {"button 0: jump and confirm",
         [&] { pad.set_button(0, true); },
         "jump:HP0 confirm:HP0 any:HP1",
         "jump:HP0 confirm:HP0 any:HP1",
         {},
         {}},
        {"button 0 released", [&] { pad.set_button(0, false); }, "", "", {}, {}},
        {"d-pad up: never controller-only state",
         [&] { pad.set_button(11, true); },
         "up:HP0 any:HP1",
         "",
         {},
         {}},
        {"d-pad up released", [&] { pad.set_button(11, false); }, "", "", {}, {}},
        {"an unbound button", [&] { pad.set_button(7, true); }, "", "", {}, {}},
    });
    // A d-pad button bound to an action drives the action, not a direction.
    input_.bind_joystick_button(0, 13);
    // Bound, the d-pad button also shows in the controller-only state, which it does not when it
    // acts as a direction. Button 7 is still down from the last row and adds nothing.
    run({{"d-pad left bound to jump",
          [&] { pad.set_button(13, true); },
          "jump:HP0 any:HP1",
          "jump:HP0 any:HP1",
          {},
          {}}});
}

TEST_F(Poll, PlainJoystickTicks) {
    virtual_joystick stick(poll_pad_kind::joystick, "Stick");
    // Attached second, so with no choice stored the input opens the first joystick instead.
    virtual_joystick other(poll_pad_kind::joystick, "Other");
    input_.open_controller();
    ASSERT_TRUE(input_.pad().is_open_joystick(stick.id()));
    // Button 1 stays down through these rows, so fire and cancel count from 0 to 3. The press of
    // up in the third row makes any pressed anew while they are merely held.
    run({
        {"button 1: fire and cancel",
         [&] { stick.set_button(1, true); },
         "fire:HP0 cancel:HP0 any:HP1",
         "fire:HP0 cancel:HP0 any:HP1",
         {},
         {}},
        {"another joystick's buttons are not read",
         [&] { other.set_button(2, true); },
         "fire:H1 cancel:H1 any:H1",
         "fire:H1 cancel:H1 any:H1",
         {},
         {}},
        {"but its stick is",
         [&] { other.set_axis(1, -20000); },
         "up:HP0 fire:H2 cancel:H2 any:HP1",
         "up:HP0 fire:H2 cancel:H2 any:HP1",
         {},
         {}},
        {"hats are not read",
         [&] { stick.set_hat(0, 1); },
         "up:H1 fire:H3 cancel:H3 any:H1",
         "up:H1 fire:H3 cancel:H3 any:H1",
         {},
         {}},
    });
}

// Nothing stays held by a controller that is gone, however it went.
TEST_F(Poll, NothingStaysHeldByAClosedController) {
    // Lists the ways of losing a controller. The lone removal events arrive while the virtual pad
    // is still attached, so they test the event by itself.
    const struct {
        const char* name;
        poll_pad_kind kind;
        std::function<void(virtual_joystick&, game_input&)> remove;
        // True just for reopening. There the button is still down and the stick still out, yet
        // nothing counts as held: the pad's present position is not read back in on opening.
        bool open_after = false;
    } ways[] = {
        {"unplugged", poll_pad_kind::gamepad,
         [](virtual_joystick& pad, game_input&) { pad.detach(); }},
        {"a lone removal event", poll_pad_kind::gamepad,
         [](virtual_joystick& pad, game_input&) {
             push_device_event(event_type::gamepad_removed, pad.id());
         }},
        {"a joystick's lone removal event", poll_pad_kind::joystick,
         [](virtual_joystick& pad, game_input&) {
             push_device_event(event_type::joystick_removed, pad.id());
         }},
        {"the keyboard chosen", poll_pad_kind::gamepad,
         [](virtual_joystick&, game_input& input) { input.select_controller(0); }},
        {"the controller reopened", poll_pad_kind::gamepad,
         [](virtual_joystick&, game_input& input) { input.open_controller(); }, true},
        {"closed", poll_pad_kind::gamepad,
         [](virtual_joystick&, game_input& input) { input.close_controller(); }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        virtual_joystick pad(way.kind, "Pad");
        // The store is shared by all rows, and choosing the keyboard writes that choice into it.
        // Without this reset the rows after that one would open no pad.
        store_->set_value(store_->section("general"), "controller", "");  // the first joystick
        input_.open_controller();
        ASSERT_TRUE(input_.pad().is_open());
        pad.set_button(0, true);
        // Button 11 is d-pad up on a gamepad. With button 0 and the stick it gives three sources
        // of holds, and each has to be dropped.
        if (way.kind == poll_pad_kind::gamepad)
            pad.set_button(11, true);
        pad.set_axis(0, 30000);
        input_.poll(nullptr, false);
        // Makes sure that something was held, or the empty states expected below would prove
        // nothing.
        EXPECT_NE(rendered(input_.actions(), false), "");
        way.remove(pad, input_);
        // Removal events are handled in a poll, so the state is compared after this one.
        input_.poll(nullptr, false);
        EXPECT_EQ(rendered(input_.actions(), false), "");
        EXPECT_EQ(rendered(input_.actions(), true), "");
        EXPECT_EQ(input_.pad().is_open(), way.open_after);
        input_.close_controller();
        // The input is closed before the pad goes, and the poll after it uses up the removal
        // events so that the next row does not see them.
        pad.detach();
        input_.poll(nullptr, false);
    }
}

TEST_F(Poll, APluggedInControllerOpensAsTheStoredChoiceSays) {
    // The file alone decides: a stored keyboard or another pad's name keeps the new pad closed,
    // while an empty choice or none takes it.
    const struct {
        const char* file;
        bool opens;
    } cases[] = {
        {"[general]\ncontroller=keyboard\n\n", false},
        {"[general]\ncontroller=Pad #1\n\n", true},
        {"[general]\ncontroller=Other #1\n\n", false},
        {"[general]\ncontroller=\n\n", true},
        {"", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        testing::scratch_config config;
        config.put(c.file);
        const auto store = config.store();
        game_input input(*store);
        // Called with no pad attached, so nothing opens, but the choice must be kept for the pad
        // that comes later.
        input.open_controller();
        ASSERT_FALSE(input.pad().is_open());
        // From here on a write would mean that plugging in or pulling out had changed the
        // settings.
        config.clear_log();
        {
            // The pad lives for this block alone: it is plugged in here and gone at the closing
            // brace, and the poll after the block handles its removal.
            virtual_joystick pad(poll_pad_kind::gamepad, "Pad");
            input.poll(nullptr, false);
            EXPECT_EQ(input.pad().is_open_gamepad(pad.id()), c.opens);
            input.close_controller();
        }
        input.poll(nullptr, false);
        EXPECT_EQ(config.writes(), 0);
        EXPECT_EQ(config.on_disk(), c.file);
    }
}

TEST_F(Poll, DroppedFiles) {
    sdl::event drop;
    drop.type = event_type::drop_file;
    std::vector<std::string> names;
    // A hundred drops go into one poll, and all of them must be imported in the order they came.
    for (int i = 0; i < 100; ++i) {
        drop.text = "/tmp/saved game " + std::to_string(i) + ".sav";
        names.push_back(drop.text);
        sdl::push_event(drop);
    }
    input_.poll(&receiver_, false);
    EXPECT_EQ(imported_, names);

    // Without a receiver nothing is imported; LeakSanitizer sees that SDL's copies are freed.
    for (const auto& name : names) {
        // Queues the same hundred names again, this time for a poll that has no receiver.
        drop.text = name;
        sdl::push_event(drop);
    }
    input_.poll(nullptr, false);
    // Still the count from the first poll, so the second import did not take place.
    EXPECT_EQ(imported_.size(), 100u);

    // A name that is not UTF-8 is no path the game can open.
    log_capture capture;
    // Emptied so that the check below speaks for the last poll alone.
    imported_.clear();
    drop.text = "/tmp/\xFF.sav";
    sdl::push_event(drop);
    // Dropped text is a different event from a dropped file: it is not imported, logs nothing and
    // does not reach the receiver as typing.
    drop.type = event_type::drop_text;
    drop.text = "some text";
    sdl::push_event(drop);
    input_.poll(&receiver_, false);
    EXPECT_TRUE(imported_.empty());
    // Exactly one message is expected. The bad byte appears in it as U+FFFD, so the log text
    // itself stays valid UTF-8.
    EXPECT_EQ(capture.texts(),
              std::vector<std::string>{
                  "Ignoring a dropped file whose name is not valid UTF-8: '/tmp/\uFFFD.sav'"});
    // Nothing clears the calls in this test, so this covers the earlier polls with the receiver as
    // well.
    EXPECT_TRUE(receiver_.calls.empty());
}

TEST_F(Poll, WaitingTakesTheEventsThatCame) {
    input_.open_controller();
    push_key('x', true);
    push_key(sdl::key_f1, true);
    // Both events are queued before the call, so the waiting poll has something to take. It must
    // handle the F1 behind the X in the same call, not just the event that ends the wait.
    input_.poll(&receiver_, true);
    EXPECT_EQ(rendered(input_.actions(), false), "fire:HP0 cancel:HP0 any:HP1");
    EXPECT_EQ(receiver_.calls, (std::vector<std::pair<int, int>>{{0, 'x'}, {0, sdl::key_f1}}));
}

}  // namespace
}  // namespace tarvine::corvel
