#include "game/ui/text_field.hpp"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "game/gfx/draw.hpp"
#include "game/input/input.hpp"
#include "game/ui/loop_clock.hpp"
#include "tarvine/libs/sdl/sdl_key_codes.hpp"

namespace tarvine::corvel {

namespace {

constexpr int text_field_font_size = 16;
// The width the cursor's position assumes for every character, whatever the font draws.
constexpr int character_width = 16;
constexpr std::uint32_t valid_color = 0x00ffffff;
constexpr std::uint32_t invalid_color = 0xff0000ff;
constexpr std::uint32_t cursor_color = 0x00ffffff;  // opaque white, as a pixel

// SDL key codes.

}  // namespace

text_input_field::text_input_field(int max_length, std::string initial_text,
                                   character_filter may_type, validity_test is_valid)
    : text_(std::move(initial_text)),
      max_length_(std::max(max_length, 0)),
      font_(load_font("default", text_field_font_size)),
      may_type_(std::move(may_type)),
      is_valid_(std::move(is_valid)) {
    // A longer initial text would leave the cursor past the end of the text once typing cuts it
    // back, and the next Backspace would erase outside the text.
    if (text_.size() > static_cast<std::size_t>(max_length_))
        text_.resize(max_length_);
    cursor_ = static_cast<int>(text_.size());
}

int text_input_field::key_pressed(int character, int key_code) {
    const int length = static_cast<int>(text_.size());
    switch (key_code) {
        case sdl::key_backspace:
            if (cursor_ > 0)
                text_.erase(--cursor_, 1);
            return 0;
        case sdl::key_return:
        case sdl::key_keypad_enter:
            return valid() ? 1 : 0;
        case sdl::key_escape:
            return -1;
        case sdl::key_delete:
            if (cursor_ < length)
                text_.erase(cursor_, 1);
            return 0;
        case sdl::key_home:
            cursor_ = 0;
            return 0;
        case sdl::key_end:
            cursor_ = length;
            return 0;
        case sdl::key_right:
            if (cursor_ < length)
                ++cursor_;
            return 0;
        case sdl::key_left:
            if (cursor_ > 0)
                --cursor_;
            return 0;
        default:
            type(character);
            return 0;
    }
}

void text_input_field::type(int character) {
    if (character < 32 || character > 126 || !may_type_(character))
        return;
    text_.insert(text_.begin() + cursor_, static_cast<char>(character));
    // A full field keeps its length: the character pushes the last one out, and the cursor
    // stays so that the next one lands before it.
    if (text_.size() > static_cast<std::size_t>(max_length_))
        text_.resize(max_length_);
    else
        ++cursor_;
}

int text_input_field::update() {
    if (Input::pressed_or_repeated(Input::confirm, true) && valid())
        return 1;
    if (Input::pressed_or_repeated(Input::cancel, true))
        return -1;
    return 0;
}

void text_input_field::draw(int x, int y) const {
    font_->draw_text(x, y, text_, valid() ? valid_color : invalid_color);
    if ((steady_ms() / 100) % 2 == 1)
        display::fill_rect(x + cursor_ * character_width, y, character_width, character_width,
                           cursor_color);
}

}  // namespace tarvine::corvel
