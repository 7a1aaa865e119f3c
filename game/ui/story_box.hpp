#pragma once

// Story boxes: a text that types itself out one character a step in a centred window, the
// spoken passages (from a double quote to the next) in the speaker's colour and the rest in
// yellow, with an optional portrait tile at the left. A plain box waits for any action (or, with
// a non-zero frame style, also closes by itself after a while); a story box menu shows a menu
// of choices under the text once the text is whole. Holding the menu action skips a box. A box
// closes only once every action is released, so the key that ended it does not reach the
// screen below. Main thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "game/ui/menu.hpp"
#include "game/ui/text_block.hpp"
#include "game/ui/window.hpp"

namespace tarvine::corvel {

class Tile;

// The text with each spoken passage, quotes included, in a markup span of the colour 0xRRGGBB
// (only its low 24 bits count). A quote left open leaves its span open to the end.
std::string format_story_text(const std::string& text, int speech_color);

class StoryBox : public WindowInteraction {
public:
    // The portrait, if any, is drawn from frame 0 of the tile and must outlive the box. A
    // non-zero frame style also closes the box by itself.
    StoryBox(const std::string& text, int speech_color, std::uint8_t frame_style,
             const Tile* portrait);

    void draw(int x, int y) const override;
    // 0 while open; then 1, or 2 when skipped.
    int update() override;

    enum class phase { typing, shown, closing };
    phase current_phase() const { return phase_; }
    // Characters (bytes of the laid-out text) drawn so far.
    int shown_characters() const { return phase_ == phase::typing ? counter_ : text_.char_count(); }
    bool skipped() const { return skipped_; }
    const text_block& text() const { return text_; }
    // The window's inner size: the text beside the portrait.
    int width() const { return width_; }
    int height() const { return height_; }

protected:
    // Typing, one step: one more character, or all while fire is held; the text stays until
    // every action is released. Holding the menu action skips to closing.
    void type();
    void close(bool skipped);
    // Room under the text for something as wide and high as this.
    void make_room_below(int width, int height);

private:
    text_block text_;
    const Tile* portrait_;
    int width_;
    int height_;
    phase phase_ = phase::typing;
    // Characters shown while typing, then steps waited while shown.
    int counter_ = 0;
    bool skipped_ = false;
};

// A story box with a menu of the choices (the first selected) under the text, shown once the
// text is whole. Its window has frame style 0.
class StoryBoxMenu final : public StoryBox {
public:
    StoryBoxMenu(const std::string& text, const std::vector<std::string>& choices, int speech_color,
                 const Tile* portrait);

    void draw(int x, int y) const override;
    // 0 while open; then the chosen index + 1, or -1 when cancelled or skipped.
    int update() override;

    const menu& get_menu() const { return menu_; }

private:
    menu menu_;
    int choice_ = -1;
};

// Runs a story box in a centred window: true when it was closed normally, false when skipped.
bool story_box(const std::string& text, int speech_color, std::uint8_t frame_style,
               const Tile* portrait);
// The chosen index (from 0), or -1 when the menu was cancelled or the box skipped.
int story_box_menu(const std::string& text, const std::vector<std::string>& choices,
                   int speech_color, const Tile* portrait);

}  // namespace tarvine::corvel
