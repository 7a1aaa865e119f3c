#pragma once

// The fonts every text of the game is drawn with, and the registry that hands out one shared
// font per (name, size).
//
// A font has 256 glyphs indexed by 8 bits. Glyphs are white (with grey shading) and carry their
// own black shadow; the text colour, 0xRRGGBBAA, multiplies them by its upper 24 bits and gives
// the opacity in its low byte (255 opaque). Drawing decodes UTF-8 (leniently, see
// next_code_point) and draws each code point with the glyph of its low 8 bits, so Latin-1 text
// draws as such; measuring takes every byte as a glyph code. Metrics and positions are canvas
// pixels. Main thread only.

#include <algorithm>
#include <array>
#include <bitset>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "tarvine/glimmora/bitmap.hpp"

namespace tarvine::corvel {

struct glyph {
    // The image's top-left corner relative to the pen on the baseline.
    int offset_x = 0;
    int offset_y = 0;
    // Pen movement after the character, in whole pixels.
    int advance = 0;
    // Pixels with transparency; may be empty.
    glimmora::bitmap image;
};

class font {
public:
    font() = default;
    font(const font&) = delete;
    font& operator=(const font&) = delete;
    virtual ~font();

    // From the top of a line to its baseline, from the baseline to the bottom, and from one
    // line's top to the next one's.
    virtual int ascent() const = 0;
    virtual int descent() const = 0;
    virtual int line_spacing() const = 0;
    // Whether glyphs are made in display pixels rather than canvas pixels: no font here is.
    virtual bool uses_display_scale() const { return false; }

    // The glyph of the code's low 8 bits, rendered on first use. Rendering errors pass out, and
    // the code is tried again at its next use.
    const glyph& get_glyph(std::uint32_t code);
    // How far the glyph reaches left of the pen: max(0, -offset_x).
    int left_overhang(std::uint32_t code) { return std::max(0, -get_glyph(code).offset_x); }
    // How far its image reaches right of the pen: max(0, offset_x + image width).
    int right_extent(std::uint32_t code);
    int advance(std::uint32_t code) { return get_glyph(code).advance; }

    // The widest of the byte text's lines (split at line feeds): the first byte's left
    // overhang, the advances of all but the last byte and the last byte's right extent; 0 for
    // an empty line.
    int text_width(std::string_view text);

    // One glyph with the pen at (x, y) on the baseline, or at (x, y) on the top of the line.
    void draw_glyph(int x, int y, std::uint32_t code, std::uint32_t color);
    void draw_glyph_in_line(int x, int y, std::uint32_t code, std::uint32_t color) {
        draw_glyph(x, y + ascent(), code, color);
    }
    // A UTF-8 text whose first line's top-left is (x, y); a line feed returns the pen to x one
    // line spacing lower, and the first character of every line moves right by its overhang.
    void draw_text(int x, int y, const std::string& text, std::uint32_t color);

protected:
    // Fills the record of an 8-bit code.
    virtual void render_glyph(std::uint8_t code, glyph& g) = 0;

private:
    std::array<glyph, 256> glyphs_;
    // Whether a code's record is filled: a blank glyph has an empty image, and must not be
    // rendered again at each use.
    std::bitset<256> rendered_;
};

using font_ptr = std::shared_ptr<font>;

// The name load_default_font loads.
extern std::string default_font_name;

// The registry's font for (name, size), loaded on first request: a name that holds a "." is a
// font file read by FreeType, any other a bitmap font. Loader errors pass out and nothing is
// stored. The first font stored after a clearing hands clear_font_registry to the SDL shut-down
// callbacks (shutdown_clearing).
font_ptr load_font(const std::string& name, int size);
font_ptr load_default_font(int size);
// Drops every entry and the bitmap-font files read; fonts live on while others hold them.
void clear_font_registry();

}  // namespace tarvine::corvel
