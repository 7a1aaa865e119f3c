/*
 * Drives a text_input_field by two routes and checks its drawing. Keyboard and text events are
 * pushed to SDL, read by poll_input and handed to a field_owner, which passes them to key_pressed;
 * controller buttons are read back through update(). Either call answers 1 for a confirm, -1 for a
 * cancel and 0 for neither. Input's key state outlives a single field, so the tests clear it or
 * release the keys before opening the next one. The drawing tests fix a fake clock, because the
 * cursor's visibility depends on the time.
 */
#include "game/ui/text_field.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "game/gfx/draw.hpp"
#include "game/input/input.hpp"
#include "game/input/key_receiver.hpp"
#include "game/ui/font.hpp"
#include "game/ui/tests/font_fixtures.hpp"
#include "game/ui/tests/loop_test_support.hpp"
#include "game/ui/tests/picture_check.hpp"
#include "game/ui/tests/window_fixtures.hpp"
#include "game/ui/window.hpp"
#include "tarvine/libs/sdl/sdl_event.hpp"
#include "tarvine/libs/sdl/sdl_key_codes.hpp"
#include "tarvine/libs/sdl/sdl_virtual_joystick.hpp"

namespace tarvine::corvel {
namespace {

using testing::fake_clock;
using testing::key_event;
using testing::run_with_fake_clock;

// Lets every character through, so whatever a row sees refused was refused by the field itself.
bool any_character(int) {
    return true;
}

// Used as the validity test: Return on an empty text gives no answer and the field stays open.
bool not_empty(const std::string& text) {
    return !text.empty();
}

// One event can carry several characters: typed("Ab 1~") puts five into the field in a single
// poll.
sdl::event typed(const std::string& text) {
    sdl::event e;
    e.type = sdl::event_type::text_input;
    e.text = text;
    return e;
}

// Sends the press without a release, so the key stays down in Input until it is released or the
// state is cleared.
sdl::event text_field_press(std::int32_t key) {
    return key_event(key, true);
}

// The owner's side: what the poll hands its on_key goes to the field, and every non-zero answer
// is kept.
struct field_owner final : key_receiver {
    // Only a reference is kept, so the field must outlive its owner.
    explicit field_owner(text_input_field& f) : field(f) {}
    void on_key(int character, int key_code) override {
        // Zeros are dropped here, so an empty results list means that no key confirmed or
        // cancelled.
        if (const int r = field.key_pressed(character, key_code))
            results.push_back(r);
    }
    text_input_field& field;
    std::vector<int> results;
};

TEST(TextInputField, EditingThroughTheInputPoll) {
    // text, cursor and results are the state expected after the last event of the row, not after
    // each one.
    struct row {
        const char* name;
        int max_length;
        const char* initial;
        text_input_field::character_filter filter;
        std::vector<sdl::event> events;
        const char* text;
        int cursor;
        std::vector<int> results;
    };
    const auto letters = [](int c) { return std::isalpha(c) != 0; };
    // In the full field "abcd", two lefts put the cursor at 2. Typing x gives "abxcd", cut to
    // "abxc", and the cursor stays at 2; typing y there gives "abyxc", cut to "abyx". The overlong
    // "abcdef" is cut to "abc" with the cursor at 3, so x is refused at the end and backspace
    // leaves "ab". In the row for both ends the cursor of "ab" goes 2, 2, 2, 0, 0, 1.
    const row rows[] = {
        {"typing appends", 8, "", any_character, {typed("Ab 1~")}, "Ab 1~", 5, {}},
        {"typing inserts at the cursor",
         8,
         "ac",
         any_character,
         {text_field_press(sdl::key_left), typed("b")},
         "abc",
         2,
         {}},
        {"a full field takes nothing at its end",
         3,
         "abc",
         any_character,
         {typed("d")},
         "abc",
         3,
         {}},
        {"a full field drops its last character and the cursor stays",
         4,
         "abcd",
         any_character,
         {text_field_press(sdl::key_left), text_field_press(sdl::key_left), typed("x"), typed("y")},
         "abyx",
         2,
         {}},
        {"a field of no length takes nothing", 0, "", any_character, {typed("a")}, "", 0, {}},
        {"a negative maximum is no length", -1, "ab", any_character, {typed("a")}, "", 0, {}},
        {"an initial text past the maximum is cut",
         3,
         "abcdef",
         any_character,
         {typed("x"), text_field_press(sdl::key_backspace)},
         "ab",
         2,
         {}},
        {"backspace at the start does nothing",
         8,
         "abc",
         any_character,
         {text_field_press(sdl::key_home), text_field_press(sdl::key_backspace)},
         "abc",
         0,
         {}},
        {"backspace erases before the cursor",
         8,
         "abc",
         any_character,
         {text_field_press(sdl::key_left), text_field_press(sdl::key_backspace)},
         "ac",
         1,
         {}},
        {"delete at the end does nothing",
         8,
         "abc",
         any_character,
         {text_field_press(sdl::key_delete)},
         "abc",
         3,
         {}},
        {"delete erases at the cursor",
         8,
         "abc",
         any_character,
         {text_field_press(sdl::key_home), text_field_press(sdl::key_delete)},
         "bc",
         0,
         {}},
        {"the cursor stops at both ends",
         8,
         "ab",
         any_character,
         {text_field_press(sdl::key_right), text_field_press(sdl::key_end),
          text_field_press(sdl::key_home), text_field_press(sdl::key_left),
          text_field_press(sdl::key_right)},
         "ab",
         1,
         {}},
        {"only printable ASCII is typed",
         8,
         "",
         any_character,
         {typed("\xc3\xa9\xe2\x82\xac\t\x7f"), typed("\xc3\xb6")},
         "",
         0,
         {}},
        {"the owner's filter decides", 8, "", letters, {typed("a1 b!")}, "ab", 2, {}},
        {"a key press alone types nothing",
         8,
         "",
         any_character,
         {text_field_press('a'), text_field_press(' ')},
         "",
         0,
         {}},
        {"return confirms an acceptable text",
         8,
         "ok",
         any_character,
         {text_field_press(sdl::key_return)},
         "ok",
         2,
         {1}},
        {"keypad enter confirms too",
         8,
         "ok",
         any_character,
         {text_field_press(sdl::key_keypad_enter)},
         "ok",
         2,
         {1}},
        {"return with a rejected text leaves the field open",
         8,
         "",
         any_character,
         {text_field_press(sdl::key_return), typed("x"), text_field_press(sdl::key_return)},
         "x",
         1,
         {1}},
        {"escape cancels whatever the text",
         8,
         "",
         any_character,
         {text_field_press(sdl::key_escape)},
         "",
         0,
         {-1}},
    };
    run_with_fake_clock([&](fake_clock&) {
        for (const row& r : rows) {
            SCOPED_TRACE(r.name);
            // The keys pressed by the rows before are still down: a field opened now would wait
            // for them to be let go.
            Input::clear_state();
            // The initial text leaves the cursor at its end, which is why rows that edit elsewhere
            // begin with left or home.
            text_input_field field(r.max_length, r.initial, r.filter, not_empty);
            field_owner owner(field);
            for (const sdl::event& e : r.events) {
                // Each event gets a poll of its own, so the field has handled one before the next
                // is queued.
                sdl::push_event(e);
                poll_input(&owner, false);
            }
            EXPECT_EQ(field.text(), r.text);
            EXPECT_EQ(field.cursor(), r.cursor);
            // The row that returns on an empty text, types x and returns again expects a single 1,
            // since the first Return answered 0 and was not kept.
            EXPECT_EQ(owner.results, r.results);
        }
    });
}

// A Return or Escape still held from the screen that opened the field repeats into it: only a
// fresh press, once the held key is up, confirms or cancels.
TEST(TextInputField, KeysHeldFromBeforeDoNotAnswerIt) {
    run_with_fake_clock([&](fake_clock&) {
        for (const std::int32_t key : {sdl::key_return, sdl::key_escape}) {
            SCOPED_TRACE(key);
            // The round before ends with its key down, so without this the Escape round would
            // start with Return still held.
            Input::clear_state();
            sdl::push_event(text_field_press(key));
            // No receiver is passed, so the press reaches no field and only leaves the key held in
            // Input. The field is built after this, as it would be by a screen that opens on that
            // key.
            poll_input(nullptr, false);
            text_input_field field(8, "ok", any_character, not_empty);
            field_owner owner(field);
            sdl::event repeat = text_field_press(key);
            // Marks the event as the keyboard's auto-repeat of a held key, not a new press.
            repeat.repeat = true;
            sdl::push_event(repeat);
            poll_input(&owner, false);
            // Both routes are checked: neither update() nor the owner may report the held key.
            EXPECT_EQ(field.update(), 0);
            EXPECT_EQ(owner.results, std::vector<int>{});
            sdl::push_event(key_event(key, false));
            poll_input(&owner, false);
            // Letting the key go is no answer either; it only makes the next press count.
            EXPECT_EQ(field.update(), 0);
            sdl::push_event(text_field_press(key));
            poll_input(&owner, false);
            // The list was empty before the fresh press, so a single entry shows that this press
            // alone answered.
            EXPECT_EQ(owner.results, std::vector<int>{key == sdl::key_return ? 1 : -1});
        }
    });
}

TEST(TextInputField, ConfirmAndCancelFromTheControllerAlone) {
    // The values are the button numbers handed to set_button.
    enum button { confirm_button = 0, cancel_button = 1 };
    // results holds what update() gave at each step, zeros included, while key_results holds only
    // the non-zero answers that came through on_key.
    struct row {
        const char* name;
        const char* text;
        std::vector<button> buttons;
        bool return_key_too;
        int steps;
        std::vector<int> results;
        std::vector<int> key_results;
    };
    // Seventeen steps with a 1 at step 0 and at step 16 and zeros between, so a repeat that comes
    // early or late fails the comparison.
    std::vector<int> held_confirm(17, 0);
    held_confirm.front() = 1;
    held_confirm.back() = 1;
    // With an empty text confirm alone gives 0, so in the row with both buttons the -1 can only
    // come from cancel. The last row presses no button: Return arrives as key answer 1 while
    // update() stays at 0, so an owner using both routes does not get the same confirm twice.
    const row rows[] = {
        {"confirm with an acceptable text", "ok", {confirm_button}, false, 1, {1}, {}},
        {"confirm with a rejected text", "", {confirm_button}, false, 1, {0}, {}},
        {"cancel", "ok", {cancel_button}, false, 1, {-1}, {}},
        {"cancel wins over a rejected confirm",
         "",
         {confirm_button, cancel_button},
         false,
         1,
         {-1},
         {}},
        {"a held confirm repeats every 16 steps",
         "ok",
         {confirm_button},
         false,
         17,
         held_confirm,
         {}},
        {"the keyboard's return only comes as a key", "ok", {}, true, 1, {0}, {1}},
    };
    run_with_fake_clock([&](fake_clock&) {
        sdl::virtual_joystick pad(sdl::virtual_joystick::kind::gamepad, "Pad");
        // The virtual pad has to exist before this call, which is what finds and opens it.
        Input::open_controller();
        ASSERT_TRUE(Input::gamepad_open());
        for (const row& r : rows) {
            SCOPED_TRACE(r.name);
            // The field is opened while the buttons are up, so the presses below are new to it.
            text_input_field field(8, r.text, any_character, not_empty);
            field_owner owner(field);
            for (button b : r.buttons)
                pad.set_button(b, true);
            if (r.return_key_too)
                sdl::push_event(text_field_press(sdl::key_return));
            std::vector<int> results;
            for (int step = 0; step < r.steps; ++step) {
                // The poll comes first so that update() sees the buttons as they are in this step.
                poll_input(&owner, false);
                results.push_back(field.update());
            }
            EXPECT_EQ(results, r.results);
            EXPECT_EQ(owner.results, r.key_results);
            // Buttons and Return are let go and polled once without a receiver, so the next row's
            // field does not open on held input.
            pad.set_button(confirm_button, false);
            pad.set_button(cancel_button, false);
            sdl::push_event(key_event(sdl::key_return, false));
            poll_input(nullptr, false);
        }
        Input::close_controller();
    });
}

// Whatever the characters, the cursor block stands 16 pixels a character from the field's left,
// in the odd tenths of a second.
TEST(TextInputField, TheCursorBlinksWithTheLoopClock) {
    testing::mount_window_fixtures();
    fake_clock clock;
    text_input_field field(8, "Hi!", any_character, not_empty);
    // Two lefts take the cursor from 3 to 1, which puts the block at x = 40 + 1 * 16 = 56.
    field.key_pressed(0, sdl::key_left);
    field.key_pressed(0, sdl::key_left);
    const font_ptr font = load_font("default", 16);
    // The times sit on both edges of a tenth: 100'099 / 100 is 1000, even and hidden; 100'100 and
    // 100'199 give 1001, odd and shown; 100'200 gives 1002, hidden again.
    for (const auto& [ms, shown] :
         {std::pair{100'000, false}, std::pair{100'099, false}, std::pair{100'100, true},
          std::pair{100'199, true}, std::pair{100'200, false}}) {
        clock.now = ms;
        // An empty string means that both drawings match. shown is copied by an init-capture
        // because a structured binding cannot be captured by name before C++20.
        const std::string difference =
            testing::compare_drawings([&] { field.draw(40, 50); },
                                      [&, shown = shown] {
                                          font->draw_text(40, 50, "Hi!", 0x00ffffff);
                                          if (shown)
                                              display::fill_rect(40 + 16, 50, 16, 16, 0x00ffffff);
                                      });
        EXPECT_EQ(difference, "") << ms;
    }
}

// The field in a window frame, the clock where the cursor shows.
class TextFieldPictures : public ::testing::Test {
protected:
    TextFieldPictures() {
        testing::mount_window_fixtures();
        // 100'100 / 100 is 1001, an odd tenth, so the cursor is visible in both pictures.
        clock_.now = 100'100;
    }

    // The validity test rejects "!".
    static text_input_field field(const std::string& text) {
        return text_input_field(12, text, any_character, [](const std::string& t) {
            return t.find('!') == std::string::npos;
        });
    }

    void draw(const text_input_field& f) {
        // Twelve characters of 16 pixels make 192, so the field is centred in 640 by 480 at x =
        // 224, y = 232.
        const int x = (640 - 12 * 16) / 2;
        const int y = (480 - 16) / 2;
        // The frame goes first so that the field is drawn over it.
        draw_window_frame(x, y, 12 * 16, 16, 0);
        f.draw(x, y);
    }

    fake_clock clock_;
    testing::canvas_target target_;
};

TEST_F(TextFieldPictures, ValidWithTheCursorAtTheEnd) {
    const text_input_field f = field("Hello");
    draw(f);
    testing::expect_picture("text_field_valid", target_.bitmap());
}

TEST_F(TextFieldPictures, InvalidWithTheCursorOverACharacter) {
    // The "!" makes the text invalid, and two lefts move the cursor from 6 to 4, over the "o".
    text_input_field f = field("Hello!");
    f.key_pressed(0, sdl::key_left);
    f.key_pressed(0, sdl::key_left);
    draw(f);
    testing::expect_picture("text_field_invalid", target_.bitmap());
}

}  // namespace
}  // namespace tarvine::corvel
