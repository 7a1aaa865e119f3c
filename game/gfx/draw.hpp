#pragma once

// The drawing helpers through which the game's screens, tiles, entities and glyphs draw: bitmap
// blits with mirroring, quarter turns and colour arguments, rectangle fills and outlines. Each
// draws through its own copy of display::canvas, in canvas coordinates.
//
// Sub-pixel positions and sizes are 24.8 fixed point (value / 256 pixels); the pixel of a value
// is its floor. The whole-pixel forms take each argument times 256 in 32 bits, wrapping, so
// their arguments behave as signed 24-bit values. Colours are Pixels (0xAARRGGBB, top byte
// transparency, 0 opaque).

#include <cstdint>
#include <vector>

namespace tarvine::glimmora {
class bitmap;
}

namespace tarvine::corvel {

// The bit set that says how a bitmap is drawn; other bits are ignored.
using draw_flags = unsigned;
inline constexpr draw_flags draw_mirror_x = 1;  // in the image's own coordinates
inline constexpr draw_flags draw_mirror_y = 2;
// A quarter turn clockwise after the mirroring: the whole image covers height by width pixels.
inline constexpr draw_flags draw_quarter_turn = 4;
inline constexpr draw_flags draw_additive = 8;

}  // namespace tarvine::corvel

namespace tarvine::corvel::display {

// A whole-pixel argument in 24.8, wrapping as a 32-bit multiplication does.
inline std::int32_t to_subpixel(std::int32_t pixels) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(pixels) * 256u);
}

// Colour arguments of the blits: only the low 8 bits of alpha count (255 keeps the canvas's
// opacity); multiply, tint and add make a colour transform applied before the canvas's own.
//
// The part of the mirrored and turned image that starts at (src_x, src_y), of the given size,
// with that point placed at (x, y); all in 24.8. Nothing when the width or height is not
// positive.
void draw_bitmap_subpixel_part(const glimmora::bitmap& b, std::int32_t x, std::int32_t y,
                               std::int32_t src_x, std::int32_t src_y, std::int32_t width,
                               std::int32_t height, draw_flags flags = 0, std::uint32_t alpha = 255,
                               std::uint32_t multiply = 0x00ffffff, std::uint32_t tint = 0,
                               std::uint32_t add = 0);
// The same in whole pixels.
void draw_bitmap_part(const glimmora::bitmap& b, std::int32_t x, std::int32_t y, std::int32_t src_x,
                      std::int32_t src_y, std::int32_t width, std::int32_t height,
                      draw_flags flags = 0, std::uint32_t alpha = 255,
                      std::uint32_t multiply = 0x00ffffff, std::uint32_t tint = 0,
                      std::uint32_t add = 0);
// The whole image with its top-left at the whole-pixel position (x, y).
void draw_bitmap(const glimmora::bitmap& b, std::int32_t x, std::int32_t y, draw_flags flags = 0,
                 std::uint32_t alpha = 255, std::uint32_t multiply = 0x00ffffff,
                 std::uint32_t tint = 0, std::uint32_t add = 0);

// From (x, y) to (x + width, y + height), exclusive; nothing when the width or height is below 1
// (in its unit).
void fill_rect(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
               std::uint32_t color);
void fill_rect_subpixel(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                        std::uint32_t color);

// A one-pixel outline just inside that rectangle: the top and bottom rows when the width is at
// least 1, the left and right columns when the height is. A height of 0 thus fills rows y and
// y - 1.
void draw_rect(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
               std::uint32_t color);
void draw_rect_subpixel(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                        std::uint32_t color);

// Rings of the colours around the image's visible pixels (transparency below 255), the first
// colour nearest: an image n pixels larger on every side, transparent but for the rings.
glimmora::bitmap make_outline(const glimmora::bitmap& b, const std::vector<std::uint32_t>& colors);

}  // namespace tarvine::corvel::display
