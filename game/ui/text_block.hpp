#pragma once

// A text laid out once for a font and a maximum line width, then measured and drawn many times:
// menu items, window texts, story boxes, speech bubbles, the overlay text.
//
// Markup: "{" followed by six characters read as a hexadecimal colour (as a stream reads one:
// leading blanks skipped, up to the first character that is no hex digit, 0 when none is) and
// one more character that is skipped (the game's texts put ":" there) starts a coloured span;
// "}" ends it. Spans do not nest; the markup is not part of the laid-out text. A brace
// directly after "{" is that brace as text ("{{" gives "{", "{}" gives "}"): such a pair could
// never start a colour, so no text that means a colour reads differently.
//
// Lines break at line feeds and wrap at blanks (the blanks at a wrap are dropped) or after a path
// separator ("/" or "\\") inside a word, or inside a word wider than a line that has neither.
// Measuring counts bytes; drawing decodes UTF-8 leniently.
//
// Texts that data, saved games and scripts set are shown only as far as they can be: cut to
// max_shown_text bytes first (shown_text), laid out only as far down as a screen goes, and
// drawn only where the canvas is.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "game/gfx/canvas.hpp"
#include "game/ui/font.hpp"

namespace tarvine::corvel {

struct text_run {
    std::string text;
    // 0xRRGGBB, or -1 for the colour given when drawing.
    std::int32_t color = -1;
    bool operator==(const text_run&) const = default;
};

using text_line = std::vector<text_run>;

// The text with every brace written as text, to put a text that is not markup (a key name, a
// player's name) into one that is.
std::string escape_markup(std::string_view text);

// The most bytes shown of a text that data, a saved game or a script sets for the overlay, a
// cutscene, a story box or a speech bubble: more than the canvas holds in the smallest font.
inline constexpr std::size_t max_shown_text = 4096;

// The text as far as it is shown: cut to max_shown_text bytes at a character's start, with a log
// line naming `what` it is ("the overlay text") when it was cut.
std::string shown_text(std::string text, std::string_view what);

class text_block {
public:
    // No font, no lines.
    text_block() = default;
    // Lays the text out for lines narrower than max_width pixels. A character that does not fit
    // even on an empty line stays on that line, so a width of 0 or less gives one character per
    // line. With a max_height, the lines that would end below it are left out (at least one is
    // laid out). Glyph rendering errors of the font pass out.
    text_block(const std::string& text, int max_width, font_ptr f, int max_height = -1);
    // The most a layout of a text of that many bytes takes in memory, the work of laying it out
    // included: a text of line feeds, each byte a line of its own.
    static constexpr std::size_t memory_bound(std::size_t bytes) noexcept {
        return 256 + 64 * bytes;
    }

    // The widest line: lines ended by a line feed or by the end of the text count the pen after
    // their last character plus its right extent; wrapped lines their exact right edge.
    int width() const { return widest_; }
    // 0 without lines, else ascent + descent + line spacing × (lines − 1) + 3.
    int height() const;
    // The bytes in all runs.
    int char_count() const { return char_count_; }
    const std::vector<text_line>& lines() const { return lines_; }
    const font_ptr& get_font() const { return font_; }

    // Draws the first line's top-left at (x, y) in the colour 0xRRGGBBAA; a coloured run keeps
    // the opacity and replaces the rest. At most max_chars code points are drawn; a negative
    // value draws them all. Lines wholly above or below the canvas are not drawn.
    void draw(int x, int y, std::uint32_t color, int max_chars = -1) const;

private:
    font_ptr font_;
    std::vector<text_line> lines_;
    int widest_ = 0;
    int char_count_ = 0;
};

}  // namespace tarvine::corvel
