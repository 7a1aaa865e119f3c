/*
 * Checks the 8x8 bitmap font and its doubled 16x16 form: glyph images from hand-drawn rows, then
 * the metrics, then loading by file name with its cache and errors. The image tests compare whole
 * maps of visible pixels, so a missing, an extra and a wrongly coloured pixel all fail. The file
 * tests share a fixture that mounts the font files and empties the font registry afterwards, so
 * that what one test cached does not reach the next.
 */
#include "game/ui/bitmap_font.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "game/ui/font.hpp"
#include "game/ui/tests/font_fixtures.hpp"
#include "tarvine/core/error.hpp"
#include "tarvine/testing/temp_dir.hpp"

namespace tarvine::corvel {
namespace {

using pixels = std::map<std::pair<int, int>, std::uint32_t>;
using testing::default_fnt;
using testing::glyph_rows;
using testing::visible_pixels;

// The top byte is 0 in all four, as visible_pixels reports them. Black is therefore a drawn shadow
// and not the background, which is 0xff000000 and left out of the maps.
constexpr std::uint32_t white = 0x00ffffff, light_grey = 0x00c0c0c0, grey = 0x00808080, black = 0;

const std::array<const char*, 8> single_bit = {"#.......", "........", "........", "........",
                                               "........", "........", "........", "........"};
// Two pixels that touch only at a corner: the case in which the large image has to fill the steps
// between them.
const std::array<const char*, 8> diagonal = {"#.......", ".#......", "........", "........",
                                             "........", "........", "........", "........"};
const std::array<const char*, 8> corner = {"........", "........", "........", "........",
                                           "........", "........", "........", ".......#"};
const std::array<const char*, 8> nothing = {"........", "........", "........", "........",
                                            "........", "........", "........", "........"};

// A shadow lies one pixel right of and below its source and never covers a set pixel. In the
// diagonal the shadow of (0, 0) would fall on (1, 1), which stays white, so only (2, 2) turns
// black.
TEST(BitmapFontGlyphs, SmallImages) {
    const struct {
        const char* name;
        std::array<const char*, 8> rows;
        pixels expected;
    } cases[] = {
        {"single bit", single_bit, {{{0, 0}, white}, {{1, 1}, black}}},
        {"diagonal", diagonal, {{{0, 0}, white}, {{1, 1}, white}, {{2, 2}, black}}},
        // The shadow of the last row and column falls outside.
        {"corner", corner, {{{7, 7}, white}}},
        {"empty", nothing, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto rows = glyph_rows(c.rows);
        const glimmora::bitmap image = small_glyph_image(rows.data());
        EXPECT_EQ(image.size(), (glimmora::point{8, 8}));
        EXPECT_EQ(visible_pixels(image), c.expected);
    }
    // Bit b is column b from the left.
    const std::uint8_t top_bits[8] = {0x01 | 0x10};
    // 0x01 | 0x10 sets bits 0 and 4 of the top row, so white is expected in columns 0 and 4 and
    // the shadows in columns 1 and 5 of the next row. The other seven bytes are zero.
    EXPECT_EQ(visible_pixels(small_glyph_image(top_bits)),
              (pixels{{{0, 0}, white}, {{4, 0}, white}, {{1, 1}, black}, {{5, 1}, black}}));
}

// The upper bounds are exclusive: block(2, 2, 4, 4) is the four pixels from (2, 2) to (3, 3).
pixels block(int x0, int y0, int x1, int y1, std::uint32_t color) {
    pixels p;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            p[{x, y}] = color;
    return p;
}

// Since later parts win, the expectations list shadows first and strokes after them, as a stroke
// covers a shadow. In the diagonal case the first black block is overwritten completely.
pixels merged(std::initializer_list<pixels> parts) {
    pixels all;
    for (const pixels& p : parts)
        for (const auto& [at, color] : p)
            all[at] = color;  // later parts win
    return all;
}

// A set pixel becomes a 2x2 block, and its shadow lies two pixels right and down: (0, 0) fills (0,
// 0) to (1, 1) and shades (2, 2) to (3, 3). The filled corners of the diagonal cast shadows too:
// (2, 1) gives (4, 3), and (1, 2) gives (3, 4).
TEST(BitmapFontGlyphs, LargeImagesAreDoubledSmoothedAndShaded) {
    const struct {
        const char* name;
        std::array<const char*, 8> rows;
        pixels expected;
    } cases[] = {
        {"single bit", single_bit,
         merged({block(2, 2, 4, 4, black),
                 {{{0, 0}, white}, {{1, 0}, light_grey}, {{0, 1}, light_grey}, {{1, 1}, grey}}})},
        // One stroke: the inner corners (2, 1) and (1, 2) are filled.
        {"diagonal", diagonal,
         merged({block(2, 2, 4, 4, black),
                 block(4, 3, 5, 5, black),
                 block(3, 4, 5, 5, black),
                 {{{5, 4}, black}, {{4, 5}, black}, {{5, 5}, black}},
                 {{{0, 0}, white},
                  {{1, 0}, light_grey},
                  {{0, 1}, light_grey},
                  {{1, 1}, light_grey},
                  {{2, 1}, light_grey},
                  {{1, 2}, light_grey},
                  {{2, 2}, light_grey},
                  {{3, 2}, light_grey},
                  {{2, 3}, light_grey},
                  {{3, 3}, grey}}})},
        {"empty", nothing, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto rows = glyph_rows(c.rows);
        const glimmora::bitmap image = large_glyph_image(rows.data());
        EXPECT_EQ(image.size(), (glimmora::point{16, 16}));
        EXPECT_EQ(visible_pixels(image), c.expected);
    }
}

TEST(BitmapFontGlyphs, MetricsOfBothSizes) {
    small_font small(default_fnt());
    large_font large(default_fnt());
    // Ascent 0 with the full height as descent means that a glyph hangs down from its drawing
    // position, which fits the offset_y of 0 checked below.
    EXPECT_EQ((std::array{small.ascent(), small.descent(), small.line_spacing()}),
              (std::array{0, 8, 8}));
    EXPECT_EQ((std::array{large.ascent(), large.descent(), large.line_spacing()}),
              (std::array{0, 16, 16}));
    EXPECT_FALSE(small.uses_display_scale());
    // An empty glyph still advances.
    EXPECT_TRUE(visible_pixels(small.get_glyph(' ').image).empty());
    EXPECT_EQ(small.advance(' '), 8);
    EXPECT_EQ(large.advance(' '), 16);
    EXPECT_EQ(small.right_extent(' '), 8);
    EXPECT_EQ(small.left_overhang('H'), 0);
    EXPECT_EQ(large.get_glyph('H').offset_y, 0);
}

class BitmapFontFiles : public ::testing::Test {
protected:
    BitmapFontFiles() { testing::mount_font_fixtures(); }
    // The registry is shared by the whole process, so fonts read from the fixture files must not
    // stay in it for later tests.
    ~BitmapFontFiles() override { clear_font_registry(); }
};

// A file of another size than a font's is another file in its place (a picture, a text): it is
// refused naming the file, and nothing of it is kept.
TEST_F(BitmapFontFiles, AFileOfAnotherSizeIsRefusedWithItsName) {
    // The sizes repeat the lengths that the fixtures give these files. The long file starts with a
    // complete valid font, so its length alone has to get it refused.
    for (const auto& [name, size] : {std::pair{"short", 100}, std::pair{"long", 5000}}) {
        try {
            load_builtin_font(name, 8);
            // Reached only when nothing was thrown; without it, a load that wrongly succeeds would
            // pass unnoticed.
            ADD_FAILURE() << name << " loaded";
        } catch (const data_error& e) {
            EXPECT_EQ(error_text(e),
                      "fonts/" + std::string(name) + ".fnt is not a bitmap font: it holds " +
                          std::to_string(size) + " bytes, where a font's 256 glyphs take 2048");
        }
    }
    EXPECT_NO_THROW(load_builtin_font("default", 8));
}

TEST_F(BitmapFontFiles, FileIsReadOncePerNameAndErrorsAfterCaching) {
    const std::filesystem::path file = testing::font_fixture_dir() / "fonts" / "once.fnt";
    // The file does not exist yet. This failure must not be remembered, because the same name has
    // to load once the file is written.
    EXPECT_THROW(load_builtin_font("once", 8), file_not_found);
    // 2048 bytes of 0x01 set column 0 in each row of all 256 glyphs, so any character will do for
    // the check of pixel (0, 0) below.
    tarvine::testing::spill(file, std::string(2048, '\x01'));
    try {
        // The size is refused only after the file has been read, so this failing call still leaves
        // the file's bytes in the cache that the next loads depend on.
        load_builtin_font("once", 12);
        ADD_FAILURE() << "size 12 loaded";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Illegal size for 8x8 font: 12");
    }
    // Cached by the failed call: the file is not read again.
    std::filesystem::remove(file);
    const auto small = load_builtin_font("once", 8);
    const auto large = load_builtin_font("once", 16);
    EXPECT_EQ(visible_pixels(small->get_glyph('x').image).count({0, 0}), 1u);
    EXPECT_EQ(large->get_glyph('x').image.size(), (glimmora::point{16, 16}));
    // 24 is a multiple of 8 and is refused as well: scaling stops at the doubled size.
    for (const int size : {0, -8, 24})
        EXPECT_THROW(load_builtin_font("once", size), std::runtime_error);
    // Emptying the font registry forgets the file too.
    clear_font_registry();
    // The file was removed above, so not finding it now shows that the cached bytes are really
    // gone.
    EXPECT_THROW(load_builtin_font("once", 8), file_not_found);
}

}  // namespace
}  // namespace tarvine::corvel
