#pragma once

// The built-in bitmap fonts: 256 glyphs of 8 by 8 bits from "fonts/" + name + ".fnt", drawn as
// stored (size 8) or doubled, smoothed and shaded (size 16), white with a black drop shadow.
//
// The file holds glyph c at byte 8 c; byte r of a glyph is pixel row r from the top, and bit b
// of it (value 1 << b) is column b from the left. A set bit is ink.

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "game/ui/font.hpp"

namespace tarvine::corvel {

using builtin_font_block = std::array<std::uint8_t, 2048>;

// The glyph images of one 8-byte glyph: 8 by 8, and 16 by 16.
glimmora::bitmap small_glyph_image(const std::uint8_t* rows);
glimmora::bitmap large_glyph_image(const std::uint8_t* rows);

// Both sizes: the glyphs fill their square, whose top is the baseline.
class builtin_font : public font {
public:
    builtin_font(const builtin_font_block& data, int side) : data_(data), side_(side) {}
    int ascent() const override { return 0; }
    int descent() const override { return side_; }
    int line_spacing() const override { return side_; }

protected:
    const std::uint8_t* rows(std::uint8_t code) const { return data_.data() + 8 * code; }

private:
    builtin_font_block data_;
    int side_;
};

class small_font : public builtin_font {
public:
    explicit small_font(const builtin_font_block& data) : builtin_font(data, 8) {}

protected:
    void render_glyph(std::uint8_t code, glyph& g) override;
};

class large_font : public builtin_font {
public:
    explicit large_font(const builtin_font_block& data) : builtin_font(data, 16) {}

protected:
    void render_glyph(std::uint8_t code, glyph& g) override;
};

// A new font of the name: the file is read once per name and kept until forget_builtin_fonts
// (clear_font_registry calls it). Size 8 gives the small font, 16 the large one; any other size
// raises std::runtime_error "Illegal size for 8x8 font: " + the size, after the file is cached.
// A missing file raises tarvine::file_not_found, and a file of another size than 2048 bytes
// tarvine::data_error naming it; neither caches anything.
std::unique_ptr<font> load_builtin_font(const std::string& name, int size);
// Drops the files read; fonts made from them keep their own copy.
void forget_builtin_fonts();

}  // namespace tarvine::corvel
