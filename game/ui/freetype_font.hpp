#pragma once

// Fonts read from TrueType, OpenType or bitmap font files ("fonts/" + name) through FreeType,
// rendered at a pixel size in the game's text style: an embossed white-to-grey glyph with a
// one-pixel black drop shadow. FreeType's headers stay in the source file.

#include <cstdint>
#include <memory>
#include <string>

#include "game/ui/font.hpp"

namespace tarvine::corvel {

struct freetype_font_data;

class freetype_font : public font {
public:
    freetype_font(std::shared_ptr<freetype_font_data> data, int pixel_size);
    ~freetype_font() override;

    int ascent() const override { return ascent_px_; }
    int descent() const override { return descent_px_; }
    int line_spacing() const override { return line_spacing_px_; }
    int pixel_size() const { return pixel_size_; }

protected:
    void render_glyph(std::uint8_t code, glyph& g) override;

private:
    // The face remembers the size last set on it; every use sets the size it needs first.
    void set_size();

    std::shared_ptr<freetype_font_data> data_;
    int pixel_size_;
    int ascent_px_ = 0;
    int descent_px_ = 0;
    int line_spacing_px_ = 0;
};

// A new font of the file at the pixel size. Raises tarvine::file_not_found for a missing file,
// and std::runtime_error "Unable to load freetype library", "Unable to load font" (no font
// FreeType knows) or "Unable to set font size" (a size a bitmap font lacks, for one); glyph
// rendering raises "Unable to load glyph" out of everything that measures or draws.
std::unique_ptr<freetype_font> load_freetype_font(const std::string& name, int size);

// 8-bit coverage rows, the top row first in memory order of the signed pitch: row y begins at
// top_row + y * pitch.
struct coverage_view {
    const std::uint8_t* top_row = nullptr;
    int width = 0;
    int rows = 0;
    int pitch = 0;
};

// The glyph image of a coverage bitmap of W by H: (W + 1) by (H + 1) pixels, the last column
// and row for the shadow. A covered pixel is grey, lighter where the coverage falls towards the
// upper left, darkened in proportion to its coverage; the shadow is the coverage moved one pixel
// down and right, in black.
glimmora::bitmap coverage_to_image(const coverage_view& coverage);

}  // namespace tarvine::corvel
