#pragma once

// Font fixtures made by the tests and mounted, once per process, as a directory archive in the
// game's compound archive under "fonts/":
// - "default.fnt": 2048 bytes, hand-drawn glyphs for "H", "e", "l", "o", "!" and "ö", every other
//   glyph a pattern of its code;
// - "short.fnt" (its first 100 bytes) and "long.fnt" (5000 bytes: the 2048, then 0xff);
// - "tiny.bdf": a bitmap font of 8 pixels with "A" and a 10-pixel wide "W" (two bytes a row);
// - "VeraSeBd.ttf", copied from the system's fonts;
// - "junk.ttf": bytes that are no font.

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <utility>

#include "game/ui/bitmap_font.hpp"
#include "tarvine/testing/picture.hpp"

namespace tarvine::corvel::testing {

void mount_font_fixtures();

// The directory that holds "fonts/", for tests that add or remove a file there.
std::filesystem::path font_fixture_dir();

// The bytes of "default.fnt".
const builtin_font_block& default_fnt();

// The 8 bytes of a glyph drawn as 8 rows of "#" (ink) and "." (column 0 first).
std::array<std::uint8_t, 8> glyph_rows(const std::array<const char*, 8>& rows);

// The pixels of an image that are not fully transparent, by (x, y).
std::map<std::pair<int, int>, std::uint32_t> visible_pixels(const glimmora::bitmap& image);
// The first pixel in which two images of one size differ, as text; empty when none does.
using tarvine::testing::first_difference;

// What the first function draws on a fresh canvas, compared with what the second draws on
// another: the first differing pixel, or an empty text.
std::string compare_drawings(const std::function<void()>& drawing,
                             const std::function<void()>& expected);

// A 640 by 480 bitmap that the canvas draws into for the life of the object, filled with an
// opaque colour so that every pixel drawn on it stays opaque.
class canvas_target {
public:
    explicit canvas_target(std::uint32_t background = 0x00203040);
    ~canvas_target();
    canvas_target(const canvas_target&) = delete;
    canvas_target& operator=(const canvas_target&) = delete;
    const glimmora::bitmap& bitmap() const { return target_; }

private:
    glimmora::bitmap target_;
};

}  // namespace tarvine::corvel::testing
