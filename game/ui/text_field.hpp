#pragma once

// A one-line text entry with a blinking block cursor, as the dialog that asks for a saved
// game's name uses it. Its owner forwards typed text and key presses from its on_key and asks
// once a step whether a controller confirmed or cancelled; which characters may be typed and
// which texts are acceptable are the owner's two functions. Only printable ASCII is ever typed
// in, and every character is taken as 16 pixels wide (the bitmap font "default" at 16). Main
// thread only.

#include <functional>
#include <string>

#include "game/ui/font.hpp"

namespace tarvine::corvel {

class text_input_field {
public:
    using character_filter = std::function<bool(int character)>;
    using validity_test = std::function<bool(const std::string& text)>;

    // The cursor starts at the end of the initial text, which is cut to the maximum length (a
    // negative maximum counts as 0).
    text_input_field(int max_length, std::string initial_text, character_filter may_type,
                     validity_test is_valid);

    // A typed character (with key code 0) or a key press (character 0), as on_key hands them
    // on: 1 when Return or keypad Enter confirms an acceptable text, -1 for Escape, else 0.
    // Return, Enter and Escape count only once the keys held when the field opened are up.
    int key_pressed(int character, int key_code);
    // One step of the controller's part: 1 when its confirm is pressed or repeating and the
    // text is acceptable, else -1 when its cancel is, else 0. The keyboard's confirm and cancel
    // arrive only as Return and Escape through key_pressed.
    int update();
    // The text at (x, y), cyan when acceptable and red when not, and the cursor, a white 16 by
    // 16 block shown in the odd tenths of a second of the loop clock.
    void draw(int x, int y) const;

    const std::string& text() const { return text_; }
    // The insertion position, 0 to the text's length.
    int cursor() const { return cursor_; }

private:
    bool valid() const { return is_valid_(text_); }
    void type(int character);

    std::string text_;
    int max_length_;
    int cursor_;
    font_ptr font_;
    character_filter may_type_;
    validity_test is_valid_;
    // Set while a confirm or cancel key held when the field opened is still down: its key
    // repeats must not answer a question the player has not seen yet.
    bool keys_held_from_before_;
};

}  // namespace tarvine::corvel
