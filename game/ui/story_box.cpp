/*
 * Takes a story text through typing, shown and closing, one update a step. The first two phases
 * return 0, and closing gives the result once no action is held. StoryBoxMenu shares the typing
 * and closing code but hands its shown phase to a menu. The functions at the end run a box in a
 * window and translate its result for the caller. A single counter serves both the typing and the
 * wait after it, so its meaning depends on the phase.
 */
#include "game/ui/story_box.hpp"

#include <algorithm>
#include <cstdio>

#include "game/gfx/tile_set.hpp"
#include "game/input/input.hpp"
#include "game/ui/font.hpp"

namespace tarvine::corvel {

namespace {

constexpr int story_box_text_width = 512;
constexpr int story_box_font_size = 16;
// The window's frame around the box, on each side.
constexpr int story_box_window_frame = 8;
constexpr std::uint32_t text_color = 0xffff00ff;
// Steps a self-closing box stays whole: two per character and a little over two seconds.
constexpr int steps_per_character = 2;
constexpr int extra_steps = 128;

// Zero without a portrait, so the layout width, the box size and the text position need no case of
// their own.
int portrait_width(const Tile* portrait) {
    return portrait ? portrait->tile_set().tile_width() : 0;
}

int portrait_height(const Tile* portrait) {
    return portrait ? portrait->tile_set().tile_height() : 0;
}

bool any_action_held() {
    return Input::held(Input::any);
}

// Held, or pressed and let go within the poll: a tap of Escape skips as a hold does.
bool story_skip_asked() {
    return Input::held(Input::menu) || Input::pressed(Input::menu);
}

}  // namespace

std::string format_story_text(const std::string& text, int speech_color) {
    // The layout reads exactly six digits after "{": a colour outside 24 bits (a negative one
    // from a script, say) would print more, and the rest would show in the story.
    char color[7];
    // Six digits and the terminating null fill the array exactly. A colour of -1 gives ffffff, and
    // 0xff gives 0000ff with its leading zeros.
    std::snprintf(color, sizeof color, "%06x", static_cast<unsigned>(speech_color) & 0xffffffu);
    std::string out;
    out.reserve(text.size() + 16);
    bool inside = false;
    for (const char c : text) {
        // Each double quote flips between outside and inside. With the colour 0x00ff00, He said
        // "Hi". becomes He said {00ff00:"Hi"}. with both quotes inside the span.
        if (c != '"') {
            out += c;
        } else if (!inside) {
            out += '{';
            out += color;
            out += ":\"";
            inside = true;
        } else {
            out += "\"}";
            inside = false;
        }
    }
    return out;
}

// The class declares text_ ahead of width_ and height_, and it must stay there, since both are
// measured from the finished layout. A portrait 32 pixels wide leaves 512 - 32 = 480 for the
// lines.
StoryBox::StoryBox(const std::string& text, int speech_color, std::uint8_t frame_style,
                   const Tile* portrait)
    : WindowInteraction(frame_style),
      text_(format_story_text(shown_text(text, "A story box's text"), speech_color),
            story_box_text_width - portrait_width(portrait), load_default_font(story_box_font_size),
            canvas_height - 2 * story_box_window_frame),
      portrait_(portrait),
      width_(text_.width() + portrait_width(portrait)),
      height_(std::max(text_.height(), portrait_height(portrait))) {}

void StoryBox::draw(int x, int y) const {
    if (portrait_)
        portrait_->draw(x, y, 0, 0, 255);
    // Once typing is over the counter holds waiting steps and is no longer a length, so -1 asks
    // for the whole text instead.
    text_.draw(x + portrait_width(portrait_), y, text_color,
               phase_ == phase::typing ? counter_ : -1);
}

void StoryBox::type() {
    if (story_skip_asked()) {
        close(true);
        return;
    }
    if (Input::held(Input::fire))
        counter_ = text_.char_count();
    else if (counter_ < text_.char_count())
        ++counter_;
    // An empty text passes the first test at once. Waiting for the release keeps the key that
    // hurried the text from still being down when the shown phase starts.
    if (counter_ >= text_.char_count() && !any_action_held()) {
        phase_ = phase::shown;
        // From here on the counter measures the wait of a self-closing box, which has to start at
        // 0.
        counter_ = 0;
    }
}

void StoryBox::close(bool skipped) {
    // The flag is set and never cleared: in the shown phase one key press can lead to close(true)
    // and then close(false) in the same step, and it must still count as a skip.
    if (skipped)
        skipped_ = true;
    phase_ = phase::closing;
}

void StoryBox::make_room_below(int width, int height) {
    width_ = std::max(width_, width);
    // The room goes below the taller of text and portrait, while a menu is drawn directly under
    // the text.
    height_ += height;
}

int StoryBox::update() {
    switch (phase_) {
        case phase::typing:
            type();
            return 0;
        case phase::shown:
            if (story_skip_asked())
                close(true);
            // The counter moves only for a non-zero frame style. A text of 10 characters closes on
            // the 148th shown step: 10 * 2 + 128.
            if (frame_style() != 0 &&
                ++counter_ == text_.char_count() * steps_per_character + extra_steps)
                close(false);
            if (Input::pressed(Input::any))
                close(false);
            return 0;
        case phase::closing:
            break;
    }
    if (any_action_held())
        return 0;
    return skipped_ ? 2 : 1;
}

StoryBoxMenu::StoryBoxMenu(const std::string& text, const std::vector<std::string>& choices,
                           int speech_color, const Tile* portrait)
    : StoryBox(text, speech_color, 0, portrait), menu_(choices, 0) {
    // The window is sized from width() and height() right after construction, so the menu's room
    // has to be added here.
    make_room_below(menu_.width(), menu_.height());
}

void StoryBoxMenu::draw(int x, int y) const {
    StoryBox::draw(x, y);
    // At the window's left edge, directly under the text, even beside a taller portrait.
    if (current_phase() != phase::typing)
        menu_.draw(x, y + text().height());
}

int StoryBoxMenu::update() {
    switch (current_phase()) {
        case phase::typing:
            type();
            return 0;
        case phase::shown:
            // The skip test of the plain box is not made here; leaving goes through the menu's
            // cancel. With no choices at all the menu answers -1 on its first step and the box
            // closes as cancelled.
            switch (menu_.update()) {
                case -1:
                    close(false);
                    break;
                case 1:
                    // Shifted by one because 0 means still open. The third choice, index 2, is
                    // stored as 3, and story_box_menu turns it back into 2; the -1 of a cancelled
                    // box passes through unchanged.
                    choice_ = menu_.selected() + 1;
                    close(false);
                    break;
                default:
                    break;
            }
            return 0;
        case phase::closing:
            break;
    }
    return any_action_held() ? 0 : choice_;
}

bool story_box(const std::string& text, int speech_color, std::uint8_t frame_style,
               const Tile* portrait) {
    StoryBox box(text, speech_color, frame_style, portrait);
    return run_window(box, box.width(), box.height()) == 1;
}

int story_box_menu(const std::string& text, const std::vector<std::string>& choices,
                   int speech_color, const Tile* portrait) {
    StoryBoxMenu box(text, choices, speech_color, portrait);
    const int result = run_window(box, box.width(), box.height());
    return result > 0 ? result - 1 : result;
}

}  // namespace tarvine::corvel
