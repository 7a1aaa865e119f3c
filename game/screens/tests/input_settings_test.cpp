/*
 * Drives the dialogs that bind keys and controller buttons, the menu that opens them and the list
 * that chooses a controller. Most tests build a `script` of event batches, hand it to the fake
 * clock and run the real modal loop, whose input poll takes one batch per step; afterwards they
 * check the bindings, the stored settings and the leftover script. Controllers are virtual SDL
 * devices that must be plugged in before a dialog or menu is to see them. Bindings, settings and
 * the open controller are shared state, so each case has to set up or compare against what it
 * starts from.
 */
#include "game/screens/input_settings.hpp"

#include <gtest/gtest.h>

#include <array>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game/config/config.hpp"
#include "game/input/input.hpp"
#include "game/input/quit_exception.hpp"
#include "game/ui/font.hpp"
#include "game/ui/tests/font_fixtures.hpp"
#include "game/ui/tests/loop_test_support.hpp"
#include "game/ui/tests/picture_check.hpp"
#include "tarvine/libs/sdl/sdl_event.hpp"
#include "tarvine/libs/sdl/sdl_key_codes.hpp"
#include "tarvine/libs/sdl/sdl_virtual_joystick.hpp"

namespace tarvine::corvel {
namespace {

using testing::fake_clock;
using testing::key_event;
using testing::run_with_fake_clock;
using pad_kind = sdl::virtual_joystick::kind;

using step = testing::step_events;

// None of the default bindings uses this key, so capturing it takes no key away from another
// action.
constexpr std::int32_t key_q = 'q';

// `down` follows from the type: true for the two button presses, false for releases and for events
// such as a removal, where the button number has no meaning.
sdl::event pad_event(sdl::event_type type, sdl::joystick_id which, int button = 0) {
    sdl::event e;
    e.type = type;
    e.which = which;
    e.button = static_cast<std::uint8_t>(button);
    e.down = type == sdl::event_type::gamepad_button_down ||
             type == sdl::event_type::joystick_button_down;
    return e;
}

// The steps of a run, read one batch per step by the input poll.
class script {
public:
    // Press and release go into separate batches, so one poll sees the key go down and the next
    // sees it come up.
    script& tap(std::int32_t key) {
        steps_.push_back(testing::press(key));
        steps_.push_back(testing::release(key));
        return *this;
    }
    script& taps(std::int32_t key, int count) {
        for (int i = 0; i < count; ++i)
            tap(key);
        return *this;
    }
    // Long enough for a pull-down to slide in or out.
    script& slide() {
        // Empty batches still use up one step each, so the 50 steps pass without input and
        // whatever follows reaches the window at rest.
        steps_.insert(steps_.end(), 50, step{});
        return *this;
    }
    // Confirm makes the selected row wait; the wait reads `events`.
    script& capture(const step& events) {
        // The second batch is read by the wait and not by the dialog's usual step. Return is let
        // go only after it, so the confirm key is still down while the row waits.
        steps_.push_back({key_event(sdl::key_return, true)});
        steps_.push_back(events);
        steps_.push_back({key_event(sdl::key_return, false)});
        return *this;
    }
    // Four batches in all: Return down, `key` down, Return up, `key` up. The captured key is let
    // go last, so nothing stays held for the steps that follow.
    script& capture_key(std::int32_t key) {
        capture({key_event(key, true)});
        steps_.push_back({key_event(key, false)});
        return *this;
    }
    script& then(const step& events) {
        steps_.push_back(events);
        return *this;
    }
    // Returns a copy, so a script kept in a constant table can be handed to the clock without
    // being used up.
    std::deque<step> steps() const { return steps_; }

private:
    std::deque<step> steps_;
};

// A gamepad or joystick plugged in and chosen as the controller.
class plugged_pad {
public:
    // The device is a member and so is plugged in before the body runs, which lets it be chosen by
    // number. Number 0 is the keyboard, 1 the first device plugged in; a second device present
    // earlier would make 1 the wrong choice.
    plugged_pad(pad_kind kind, const std::string& name) : pad_(kind, name) {
        Input::select_controller(1);
    }
    // Runs before the member `pad_` is destroyed, so the controller is closed while its device is
    // still plugged in.
    ~plugged_pad() { Input::close_controller(); }
    sdl::joystick_id id() const { return pad_.id(); }

private:
    sdl::virtual_joystick pad_;
};

// Takes the text of every row, so that a capture which also alters some other row is noticed.
std::vector<std::string> row_values(const InputSetupInteraction& dialog) {
    std::vector<std::string> values;
    for (int row = 0; row < dialog.row_count(); ++row)
        values.push_back(dialog.row_value(row));
    return values;
}

std::string stored(const char* section, const char* key) {
    return get_config_value(get_config_section(section), key);
}

// The dialog in a centred window, until it answers.
int run_dialog(InputSetupInteraction& dialog) {
    // The height follows the number of rows, 11 for the keyboard dialog and 7 for the controller
    // dialog. The answer is -1 when the player cancels.
    return run_window(dialog, InputSetupInteraction::width,
                      dialog.row_count() * InputSetupInteraction::row_height);
}

TEST(InputSettings, RowsAndSelectionMove) {
    using step_keys = std::vector<std::vector<std::int32_t>>;
    // Only the first step names the key. Since no release is pushed, the key stays down through
    // the empty steps after it. `steps` must be at least 1, because the first element is written
    // without a check.
    const auto held_for = [](std::int32_t key, int steps) {
        step_keys s(steps);
        s[0] = {key};
        return s;
    };
    struct row {
        const char* name;
        bool keyboard;
        step_keys steps;
        int selected;
        int last_result;
    };
    // A held key moves at step 1 and then every 16 steps: 16 steps give one move, 17 give two. On
    // the controller dialog 6 * 16 + 1 = 97 steps give seven moves, which lead through its seven
    // rows back to row 0.
    const row rows[] = {
        {"up from the first keyboard row", true, {{sdl::key_up}}, 10, 0},
        {"up from the first controller row", false, {{sdl::key_up}}, 6, 0},
        {"down", true, {{sdl::key_down}}, 1, 0},
        {"held down: first move at once", true, held_for(sdl::key_down, 16), 1, 0},
        {"held down: the next after 16 steps", true, held_for(sdl::key_down, 17), 2, 0},
        {"held down wraps past the last controller row", false, held_for(sdl::key_down, 6 * 16 + 1),
         0, 0},
        {"up and down together stay", true, {{sdl::key_up, sdl::key_down}}, 0, 0},
        {"cancel closes", false, {{sdl::key_escape}}, 0, -1},
    };
    run_with_fake_clock([&](fake_clock&) {
        for (const row& r : rows) {
            SCOPED_TRACE(r.name);
            Input::clear_state();
            KeyboardSetupInteraction keyboard;
            JoystickSetupInteraction joystick;
            // The two dialogs are different classes, so one side of the choice has to be cast to
            // the base for the expression to have a type; the other then converts by itself.
            InputSetupInteraction& dialog =
                r.keyboard ? static_cast<InputSetupInteraction&>(keyboard) : joystick;
            int result = 0;
            for (const auto& keys : r.steps) {
                for (std::int32_t k : keys)
                    sdl::push_event(key_event(k, true));
                poll_input(nullptr, false);
                // Called directly, without the modal loop, so that each poll is matched by exactly
                // one step of the dialog. Only the result of the last step is kept.
                result = dialog.update();
            }
            EXPECT_EQ(dialog.selected(), r.selected);
            EXPECT_EQ(result, r.last_result);
            // All three keys are let go whichever of them the row used, so that none is still down
            // when the next row begins.
            for (std::int32_t k : {sdl::key_up, sdl::key_down, sdl::key_escape})
                sdl::push_event(key_event(k, false));
            poll_input(nullptr, false);
        }
    });
    run_with_fake_clock([](fake_clock&) {
        // Default bindings: the last two rows, confirm and cancel, show the same keys Z and X as
        // jump and fire, so a key may serve a menu action and a game action at once.
        const KeyboardSetupInteraction keyboard;
        EXPECT_EQ(row_values(keyboard),
                  (std::vector<std::string>{"Left", "Right", "Up", "Down", "Z", "X", "C", "Space",
                                            "Escape", "Z", "X"}));
        EXPECT_EQ(keyboard.row_label(0), "left");
        EXPECT_EQ(keyboard.row_label(10), "cancel");
        const JoystickSetupInteraction joystick;
        EXPECT_EQ(joystick.row_label(0), "jump");
        EXPECT_EQ(joystick.row_label(6), "cancel");
    });
}

TEST(InputSettings, KeyboardCaptures) {
    struct row {
        const char* name;
        std::function<void()> before;
        int row;
        std::int32_t key;
        // The bound keys that differ from those before the capture.
        std::map<int, std::int32_t> changed;
    };
    // When jump takes X from fire, fire gets the left Alt key and not jump's old Z, while cancel,
    // which also has X, keeps it. An empty `changed` means that the key is refused: the wait ends
    // and the bindings stay as they were.
    const row rows[] = {
        {"a key binds", {}, Input::jump, key_q, {{Input::jump, key_q}}},
        {"a taken key moves the other action",
         {},
         Input::jump,
         'x',
         {{Input::jump, 'x'}, {Input::fire, sdl::key_left_alt}}},
        {"Escape on the cancel row",
         {},
         Input::cancel,
         sdl::key_escape,
         {{Input::cancel, sdl::key_escape}}},
        {"Escape on the jump row changes nothing", {}, Input::jump, sdl::key_escape, {}},
        {"the up arrow on the up row",
         [] { Input::bind_key(Input::up, 'i'); },
         Input::up,
         sdl::key_up,
         {{Input::up, sdl::key_up}}},
        {"the left arrow on the up row changes nothing", {}, Input::up, sdl::key_left, {}},
        {"the right arrow on the menu row changes nothing", {}, Input::menu, sdl::key_right, {}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        run_with_fake_clock([&](fake_clock& clock) {
            clock.advance_per_read = 3;
            if (r.before)
                r.before();
            // Read after `before` has run, so the binding made there to prepare the case does not
            // count as a change by the capture.
            const auto before = Input::key_bindings();
            KeyboardSetupInteraction dialog;
            // The dialog starts at row 0, so as many Down presses as the row's number reach it.
            // The actions are numbered like the rows, which is why `row` can be given as an
            // `Input` action.
            clock.script =
                script().taps(sdl::key_down, r.row).capture_key(r.key).tap(sdl::key_escape).steps();
            EXPECT_EQ(run_dialog(dialog), -1);
            EXPECT_FALSE(dialog.waiting());
            EXPECT_EQ(dialog.selected(), r.row);
            // Starting from the old bindings and laying the changes over them checks the untouched
            // actions too.
            auto expected = before;
            for (const auto& [action, key] : r.changed) {
                expected[static_cast<std::size_t>(action)] = key;
                // Settings hold the key code as a decimal number under the action's name, so 'q'
                // is stored as "113".
                EXPECT_EQ(stored("keyboard", input::action_name(action)), std::to_string(key));
            }
            EXPECT_EQ(Input::key_bindings(), expected);
        });
    }
}

TEST(InputSettings, ControllerCaptures) {
    struct row {
        const char* name;
        pad_kind kind;
        int row;
        std::function<step(sdl::joystick_id)> wait_reads;
        std::vector<std::string> values;
    };
    using sdl::event_type;
    // `values` lists all seven rows after the capture. A gamepad starts as a, b, x, y, back, a, b:
    // when jump takes button 2, "x", the third row gets jump's old "a", while confirm keeps its
    // own "a". Swaps stay among the first five rows or between confirm and cancel.
    const row rows[] = {
        {"a gamepad button swaps with the row that had it",
         pad_kind::gamepad,
         0,
         [](sdl::joystick_id id) {
             return step{pad_event(event_type::gamepad_button_down, id, 2)};
         },
         {"x", "b", "a", "y", "back", "a", "b"}},
        // SDL turns the gamepad's own joystick buttons into gamepad buttons as well, so the
        // joystick button here comes from another device.
        {"while a gamepad is open a joystick button is not taken",
         pad_kind::gamepad,
         3,
         [](sdl::joystick_id id) {
             // The joystick button comes first in the batch, so if the wait took it, the row would
             // not end up with "leftstick", the name of gamepad button 7.
             return step{pad_event(event_type::joystick_button_down, id + 100, 5),
                         pad_event(event_type::gamepad_button_down, id, 7)};
         },
         {"a", "b", "x", "leftstick", "back", "a", "b"}},
        {"a key leaves the row without a button",
         pad_kind::gamepad,
         1,
         [](sdl::joystick_id) { return step{key_event(key_q, true)}; },
         {"a", "None", "x", "y", "back", "a", "b"}},
        {"confirm takes cancel's button by swapping",
         pad_kind::gamepad,
         5,
         [](sdl::joystick_id id) {
             // Button 1 belongs to cancel and to the second row. Only cancel gives it up and
             // receives confirm's button 0 in exchange; the second row still reads "b".
             return step{pad_event(event_type::gamepad_button_down, id, 1)};
         },
         {"a", "b", "x", "y", "back", "b", "a"}},
        {"a joystick button",
         pad_kind::joystick,
         4,
         [](sdl::joystick_id id) {
             // On a plain joystick the rows show bare numbers. Row 4 takes button 3 and row 3
             // receives the 4 it had.
             return step{pad_event(event_type::joystick_button_down, id, 3)};
         },
         {"0", "1", "2", "4", "3", "0", "1"}},
        {"a key on a joystick row",
         pad_kind::joystick,
         6,
         [](sdl::joystick_id) { return step{key_event(key_q, true)}; },
         {"0", "1", "2", "3", "4", "0", "None"}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        run_with_fake_clock([&](fake_clock& clock) {
            clock.advance_per_read = 3;
            // Has to exist before the script is built, because the events carry the device's id,
            // and before the dialog runs, because the row texts depend on the kind of controller
            // that is open.
            const plugged_pad pad(r.kind, "Pad");
            ASSERT_TRUE(Input::joystick_open());
            JoystickSetupInteraction dialog;
            // `capture` lets go of Return only. The tap of Q after it therefore ends with the
            // release that the rows capturing a key still owe; for the other rows Q is unbound and
            // does nothing.
            clock.script = script()
                               .taps(sdl::key_down, r.row)
                               .capture(r.wait_reads(pad.id()))
                               .tap(key_q)
                               .tap(sdl::key_escape)
                               .steps();
            EXPECT_EQ(run_dialog(dialog), -1);
            EXPECT_EQ(row_values(dialog), r.values);
        });
    }
}

TEST(InputSettings, ButtonTextsOfTheControllerRows) {
    // SDL2 names gamepad buttons up to 20; a larger number can come from the settings file.
    const struct {
        // A button of -1 means that none is bound and reads "None" for both kinds. A gamepad
        // number without a name gives an empty text, while a joystick shows the number itself.
        pad_kind kind;
        std::int32_t button;
        const char* text;
    } cases[] = {
        {pad_kind::gamepad, 4, "back"},   {pad_kind::gamepad, 20, "touchpad"},
        {pad_kind::gamepad, 25, ""},      {pad_kind::gamepad, 255, ""},
        {pad_kind::gamepad, -1, "None"},  {pad_kind::joystick, 25, "25"},
        {pad_kind::joystick, -1, "None"},
    };
    run_with_fake_clock([&](fake_clock&) {
        testing::canvas_target target;
        for (const auto& c : cases) {
            SCOPED_TRACE(c.button);
            const plugged_pad pad(c.kind, "Pad");
            // Action 0 of the controller bindings is jump, the dialog's first row.
            Input::bind_joystick_button(0, c.button);
            const JoystickSetupInteraction dialog;
            EXPECT_EQ(dialog.row_value(0), c.text);
            // Nothing is compared here: the call only makes sure that a row without a button name
            // can be drawn.
            dialog.draw(64, 141);
        }
        // Read back from the settings as the game starts.
        set_config_value(get_config_section("joystick"), "jump", "25");
        const plugged_pad pad(pad_kind::gamepad, "Pad");
        Input::open_controller();
        // The last case of the loop left -1 bound, which would read "None". An empty text thus
        // shows that 25 really came from the settings.
        EXPECT_EQ(JoystickSetupInteraction().row_value(0), "");
    });
}

TEST(InputSettings, TheWaitHandsOnWhatItDoesNotTake) {
    run_with_fake_clock([](fake_clock& clock) {
        clock.advance_per_read = 3;
        std::vector<std::string> imported;
        // Collects the names of dropped files, so the test can tell that the drop was passed on
        // once and not lost or repeated.
        set_saved_game_import([&](const std::string& name) { imported.push_back(name); });
        const plugged_pad pad(pad_kind::gamepad, "Pad");
        sdl::event drop;
        drop.type = sdl::event_type::drop_file;
        drop.text = "/saves/a.harrowmere_savegame";
        // Pushes axis 0 far to the left; an axis runs from -32768 to 32767. No event centres it
        // again, so left has to stay held to the end of the test.
        sdl::event stick;
        stick.type = sdl::event_type::gamepad_axis_motion;
        stick.which = pad.id();
        stick.axis = 0;
        stick.value = -30000;
        sdl::event typed;
        typed.type = sdl::event_type::text_input;
        typed.text = "q";
        // Opens at the first row, left, so that is the action which receives Q.
        KeyboardSetupInteraction dialog;
        // The pad's cancel button pressed while the row waits does not close the dialog after
        // it (the script would be left over); the stick stays pushed.
        clock.script =
            script()
                .capture({drop, stick, pad_event(sdl::event_type::gamepad_button_down, pad.id(), 1),
                          key_event(sdl::key_down, false), key_event(key_q, true), typed})
                .then({key_event(key_q, false)})
                .then({pad_event(sdl::event_type::gamepad_button_up, pad.id(), 1)})
                .tap(sdl::key_escape)
                .steps();
        EXPECT_EQ(run_dialog(dialog), -1);
        // Had the pad's button closed the dialog early, the batches after it would still be here.
        EXPECT_TRUE(clock.script.empty());
        // The wait also read a button press and the release of the Down key before Q, so this
        // shows that neither was taken as the new key.
        EXPECT_EQ(Input::key_bindings()[Input::left], key_q);
        EXPECT_EQ(imported, std::vector<std::string>{drop.text});
        // Left is bound to Q by now and Q has been let go, so only the stick can be holding it.
        EXPECT_TRUE(Input::held(Input::left));

        // A controller unplugged while a row waits is closed.
        JoystickSetupInteraction controller;
        // The removal is dealt with inside the wait but does not end it; the key after it does,
        // and Escape can then close the dialog.
        clock.script = script()
                           .capture({pad_event(sdl::event_type::gamepad_removed, pad.id()),
                                     key_event('w', true)})
                           .tap(sdl::key_escape)
                           .steps();
        EXPECT_EQ(run_dialog(controller), -1);
        EXPECT_FALSE(Input::joystick_open());
    });
}

TEST(InputSettings, QuitWhileWaiting) {
    run_with_fake_clock([](fake_clock& clock) {
        clock.advance_per_read = 3;
        for (const bool keyboard : {true, false}) {
            SCOPED_TRACE(keyboard);
            KeyboardSetupInteraction keys;
            JoystickSetupInteraction buttons;
            InputSetupInteraction& dialog =
                keyboard ? static_cast<InputSetupInteraction&>(keys) : buttons;
            sdl::event quit;
            quit.type = sdl::event_type::quit;
            const auto before = Input::key_bindings();
            // The quit stands before the key in the same batch, so the key must not be bound any
            // more.
            clock.script = script().capture({quit, key_event(key_q, true)}).steps();
            EXPECT_THROW(run_dialog(dialog), quit_exception);
            // The exception leaves through the modal loop, which has to take its window off the
            // stack on the way out.
            EXPECT_TRUE(interaction_stack().empty());
            EXPECT_EQ(Input::key_bindings(), before);
            // Throws away events that the quit left unread, which would otherwise reach the dialog
            // of the next round.
            while (sdl::poll_event()) {
            }
        }
    });
}

// The menu's third item, drawn as it would be unselected.
std::string third_item_difference(const char* text, bool enabled) {
    // Returns an empty text when the item looks like `text` in the colour of a plain item at
    // distance 1. The menu is built anew on each call, so it reflects the controller open at that
    // moment.
    const menu items = input_settings_menu();
    EXPECT_EQ(items.items().size(), 3u);
    EXPECT_EQ(items.items()[2]->is_enabled(), enabled);
    return testing::compare_drawings(
        [&] { items.items()[2]->draw(10, 10, 1); },
        [&] {
            text_block(text, 512, load_default_font(16)).draw(10, 10, menu_item_color(enabled, 1));
        });
}

TEST(InputSettings, TheControllerItemFollowsTheOpenController) {
    run_with_fake_clock([](fake_clock&) {
        EXPECT_EQ(third_item_difference("Joystick setup", false), "");
        {
            // The inner block ends the pad's life, so it is closed and unplugged before the next
            // controller is chosen as number 1.
            const plugged_pad pad(pad_kind::gamepad, "Pad");
            EXPECT_EQ(third_item_difference("Controller setup", true), "");
        }
        {
            const plugged_pad pad(pad_kind::joystick, "Stick");
            EXPECT_EQ(third_item_difference("Joystick setup", true), "");
        }
        // Connected, but the keyboard chosen.
        const sdl::virtual_joystick pad(pad_kind::gamepad, "Pad");
        // Uses the bare device, since `plugged_pad` would choose it. With the keyboard chosen the
        // item must fall back to the joystick wording and be disabled, although a gamepad is
        // connected.
        Input::select_controller(0);
        EXPECT_EQ(third_item_difference("Joystick setup", false), "");
    });
}

TEST(InputSettings, MenuDrivenByKeyPresses) {
    struct row {
        const char* name;
        // How many times the Input menu is opened, one after the other, on the same script. `keys`
        // receives the pad's id, or 0 when the row has no pad.
        int runs;
        std::optional<pad_kind> pad;
        std::function<script(sdl::joystick_id)> keys;
        std::function<void()> check;
    };
    const row rows[] = {
        {"a dialog keeps its row when reopened",
         1,
         {},
         [](sdl::joystick_id) {
             // Three Down presses leave the dialog on its fourth row, down. After closing and
             // reopening, no row is chosen again, so K lands on down only if the dialog has kept
             // its place.
             return script()
                 .slide()
                 .tap(sdl::key_down)
                 .tap(sdl::key_return)  // "Keyboard setup"
                 .slide()
                 .taps(sdl::key_down, 3)
                 .tap(sdl::key_escape)
                 .slide()
                 .tap(sdl::key_return)  // and again
                 .slide()
                 .capture_key('k')  // the fourth row waits
                 .tap(sdl::key_escape)
                 .slide()
                 .tap(sdl::key_escape);
         },
         [] { EXPECT_EQ(Input::key_bindings()[Input::down], 'k'); }},
        {"a new Input menu starts its dialogs at the first row",
         2,
         {},
         [](sdl::joystick_id) {
             // The two slides in a row give the first menu time to leave and the second to come
             // in. J is captured without moving: it must go to left, the first row, and not to
             // down, where the earlier dialog stood.
             return script()
                 .slide()
                 .tap(sdl::key_down)
                 .tap(sdl::key_return)
                 .slide()
                 .taps(sdl::key_down, 3)
                 .tap(sdl::key_escape)
                 .slide()
                 .tap(sdl::key_escape)  // the first menu closes
                 .slide()
                 .slide()
                 .tap(sdl::key_down)
                 .tap(sdl::key_return)
                 .slide()
                 .capture_key('j')
                 .tap(sdl::key_escape)
                 .slide()
                 .tap(sdl::key_escape);
         },
         [] {
             EXPECT_EQ(Input::key_bindings()[Input::left], 'j');
             EXPECT_EQ(Input::key_bindings()[Input::down], sdl::key_down);
         }},
        {"the controller item is disabled without a controller",
         1,
         {},
         [](sdl::joystick_id) {
             // Two Down presses reach the third item. As it is disabled, Return opens nothing and
             // the single Escape closes the menu itself.
             return script()
                 .slide()
                 .taps(sdl::key_down, 2)
                 .tap(sdl::key_return)
                 .tap(sdl::key_escape);
         },
         [] { EXPECT_FALSE(Input::joystick_open()); }},
        {"the controller item opens the controller dialog", 1, pad_kind::gamepad,
         [](sdl::joystick_id id) {
             // Up from the first item wraps round to the third. In the dialog the first row, jump,
             // waits and takes button 3.
             return script()
                 .slide()
                 .tap(sdl::key_up)
                 .tap(sdl::key_return)
                 .slide()
                 .capture({pad_event(sdl::event_type::gamepad_button_down, id, 3)})
                 .tap(sdl::key_escape)
                 .slide()
                 .tap(sdl::key_escape);
         },
         [] {
             EXPECT_EQ(Input::joystick_bindings()[0], 3);
             EXPECT_EQ(stored("joystick", "jump"), "3");
         }},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        run_with_fake_clock([&](fake_clock& clock) {
            clock.advance_per_read = 3;
            std::unique_ptr<plugged_pad> pad;
            // Plugged in before the script is made, which needs its id, and kept until after
            // `check`, which looks at the bindings.
            if (r.pad)
                pad = std::make_unique<plugged_pad>(*r.pad, "Pad");
            clock.script = r.keys(pad ? pad->id() : 0).steps();
            for (int run = 0; run < r.runs; ++run) {
                configure_input();
                EXPECT_TRUE(interaction_stack().empty());
            }
            // Batches left over would mean that a menu or dialog closed sooner than the script
            // expected.
            EXPECT_TRUE(clock.script.empty());
            r.check();
        });
    }
}

TEST(InputSettings, ChooseController) {
    struct row {
        const char* name;
        script keys;
        bool gamepad_open;
        bool joystick_open;
        const char* stored;
    };
    // The list opens on the keyboard even though the pad is in use, so Return at once chooses the
    // keyboard and two Down presses pass the pad to reach the stick. Both devices are stored as
    // "#1", so the number counts devices of the same name and not places in the list.
    const row rows[] = {
        {"cancelled", script().slide().tap(sdl::key_escape), true, true, "Pad #1"},
        {"the keyboard", script().slide().tap(sdl::key_return), false, false, "keyboard"},
        {"the second joystick", script().slide().taps(sdl::key_down, 2).tap(sdl::key_return), false,
         true, "Stick #1"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        run_with_fake_clock([&](fake_clock& clock) {
            clock.advance_per_read = 3;
            const sdl::virtual_joystick pad(pad_kind::gamepad, "Pad");
            const sdl::virtual_joystick stick(pad_kind::joystick, "Stick");
            // Begins with the pad in use, so that cancelling has something to preserve: it must
            // stay open and stored.
            Input::select_controller(1);
            clock.script = r.keys.steps();
            choose_controller();
            // An open gamepad counts as an open joystick as well, so both answers are needed to
            // tell a pad from a plain stick.
            EXPECT_EQ(Input::gamepad_open(), r.gamepad_open);
            EXPECT_EQ(Input::joystick_open(), r.joystick_open);
            EXPECT_EQ(stored("general", "controller"), r.stored);
            // The bare devices do not close the controller when they go, so it is done here while
            // they are still plugged in.
            Input::close_controller();
        });
    }
}

// A window that compares the first frame in which its dialog waits with the picture.
class picture_window final : public WindowInteractionImpl {
public:
    // Centres the dialog on the 640 by 480 canvas. Dialog and target are held by reference and
    // must outlive the window.
    picture_window(InputSetupInteraction& dialog, const testing::canvas_target& target)
        : WindowInteractionImpl(dialog, InputSetupInteraction::width,
                                dialog.row_count() * InputSetupInteraction::row_height,
                                (640 - InputSetupInteraction::width) / 2,
                                (480 - dialog.row_count() * InputSetupInteraction::row_height) / 2),
          dialog_(dialog),
          target_(target) {}

    void draw() const override {
        WindowInteractionImpl::draw();
        // The counter goes up only while a row waits, because the second operand is skipped
        // otherwise. The comparison comes after the base class has drawn, so that the canvas holds
        // the whole frame.
        if (dialog_.waiting() && ++waiting_frames == 1)
            testing::expect_picture("keyboard_setup_waiting", target_.bitmap());
    }

    // Mutable because `draw` is const and still has to count.
    mutable int waiting_frames = 0;

private:
    InputSetupInteraction& dialog_;
    const testing::canvas_target& target_;
};

// The pointer's frame is steady ms / 20: the clock moves 40 ms a reading, so it shows its
// first frame at every draw.
TEST(InputSettingsPictures, KeyboardDialogWithAWaitingRow) {
    // Drawn with the window fixtures' border tiles, which the demo data that other tests of this
    // program mount would hide: in a fresh process of its own.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    run_with_fake_clock([](fake_clock& clock) {
        clock.advance_per_read = 40;
        const testing::canvas_target target;
        KeyboardSetupInteraction dialog;
        picture_window window(dialog, target);
        clock.script =
            script().taps(sdl::key_down, 4).capture_key(key_q).tap(sdl::key_escape).steps();
        // The window is run directly, since `run_dialog` would make one of its own that compares
        // no picture.
        EXPECT_EQ(run_interaction(window), -1);
        // Zero would mean that the picture was never compared.
        EXPECT_EQ(window.waiting_frames, 1);
        EXPECT_EQ(dialog.row_value(Input::jump), "Q");
    });
}

}  // namespace
}  // namespace tarvine::corvel
