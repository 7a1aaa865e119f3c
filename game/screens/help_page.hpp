#pragma once

// One page of the help screen: a title, texts and sprites, each at a fixed place on the 640 by
// 480 canvas. Everything is laid out when it is added, so drawing a page only draws.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/gfx/appearance.hpp"
#include "game/ui/font.hpp"
#include "game/ui/text_block.hpp"

namespace tarvine::corvel {

inline constexpr int help_page_count = 6;

// A help text as the layout reads it: "$" and one of the letters l, r, u, d, j, f, s, m becomes
// "{" + the action's name + " key (" + the name of the key bound to it now + ")}"; "$" with any
// other character, and a "$" at the end, disappear. Every brace of the text and of those
// expansions becomes a cyan highlight; braces in key names are shown as they are.
std::string help_markup(std::string_view text);

class help_page {
public:
    struct text_entry {
        text_block block;
        int x;
        int y;
    };
    struct picture {
        appearance sprite;
        int x;
        int y;
    };

    // Takes the default font at 16.
    help_page();

    // Laid out for 640 pixels as it is: no key codes, no highlight.
    void set_title(const std::string& text);
    // help_markup of the text, laid out for lines of `width` pixels, its top-left at (x, y).
    void add_text(std::string_view text, int x, int y, int width);
    // Tile `tile` of the tile set, drawn with its top-left at (x, y); the set is loaded when the
    // picture is first drawn.
    void add_picture(const std::string& tileset, int tile, int x, int y);

    // The title centred at the top in white, the texts in yellow, then the pictures.
    void draw() const;

    const std::optional<text_block>& title() const { return title_; }
    const std::vector<text_entry>& texts() const { return texts_; }
    const std::vector<picture>& pictures() const { return pictures_; }

private:
    std::vector<text_entry> texts_;
    std::vector<picture> pictures_;
    std::optional<text_block> title_;
    font_ptr font_;
};

}  // namespace tarvine::corvel
