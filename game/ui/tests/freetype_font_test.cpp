/*
 * Checks how coverage bytes become glyph images and how fonts loaded with load_freetype_font
 * behave. The first tests build coverage by hand, in either row order, and look at pixels of
 * coverage_to_image, so they need no font file. The tests on the fixture load mounted files and
 * check metrics, error messages and glyphs. The last one joins both halves: it expands a bitmap
 * glyph by hand and expects the loaded font's image to match it. In a pixel the top byte is
 * transparency, 0 being opaque and 0xff invisible.
 */
#include "game/ui/freetype_font.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "game/ui/tests/font_fixtures.hpp"
#include "tarvine/core/error.hpp"

namespace tarvine::corvel {
namespace {

using testing::canvas_target;
using testing::visible_pixels;

// Coverage rows stored top-down with a pitch of `pitch` bytes (at least the width).
struct coverage {
    // The constructor computes pitch from width, and bytes from pitch and rows; members are
    // initialised in the order declared here, so that order matters.
    int width, rows, pitch;
    std::vector<std::uint8_t> bytes;

    // Needs at least one row, because the first gives the width, and no later row may be shorter.
    // Padding keeps the fill value 0xee, which is in no test row, so reading past the width would
    // change the image.
    coverage(const std::vector<std::vector<std::uint8_t>>& r, int padding = 0)
        : width(static_cast<int>(r[0].size())),
          rows(static_cast<int>(r.size())),
          pitch(width + padding),
          bytes(std::size_t(pitch) * rows, 0xee) {
        for (int y = 0; y < rows; ++y)
            for (int x = 0; x < width; ++x)
                bytes[std::size_t(y) * pitch + x] = r[y][x];
    }
    // The view is given a pointer into bytes, so this object has to outlive its use. A temporary
    // is enough within a single expression.
    coverage_view top_down() const { return {bytes.data(), width, rows, pitch}; }
};

// The same rows stored bottom-up: the view's top row is the last in memory, the pitch negative.
struct bottom_up {
    std::vector<std::uint8_t> bytes;
    coverage_view view;
    // Copies whole rows with their padding to mirrored places: with 4 rows of pitch 5, row 0 lands
    // at byte 15 and row 3 at byte 0.
    explicit bottom_up(const coverage& c) : bytes(c.bytes.size()) {
        for (int y = 0; y < c.rows; ++y)
            std::copy_n(c.bytes.begin() + std::ptrdiff_t(y) * c.pitch, c.pitch,
                        bytes.begin() + std::ptrdiff_t(c.rows - 1 - y) * c.pitch);
        // For those 4 rows the view starts at byte 15 and steps by -5 through 10, 5 and 0, which
        // is the original order again.
        view = {bytes.data() + std::ptrdiff_t(c.rows - 1) * c.pitch, c.width, c.rows, -c.pitch};
    }
};

TEST(CoverageToImage, ShadingOfSinglePixels) {
    // The coordinates are those of the image, which is one pixel larger each way than the
    // coverage, so (1, 1) exists even for a single source pixel. Coverage 128 leaves a
    // transparency of 255 - 128 = 127, the 0x7f of two rows.
    const struct {
        const char* name;
        std::vector<std::vector<std::uint8_t>> rows;
        int x, y;
        std::uint32_t pixel;
    } cases[] = {
        {"covered among covered",
         {{255, 255, 255}, {255, 255, 255}, {255, 255, 255}},
         1,
         1,
         0x00c0c0c0},
        {"lit edge", {{0, 0, 0}, {0, 255, 255}, {0, 255, 0}}, 1, 1, 0x00ffffff},
        {"dark edge", {{0, 255, 0}, {255, 255, 0}, {0, 0, 0}}, 1, 1, 0x00818181},
        {"half covered alone", {{128}}, 0, 0, 0x7f606060},
        {"shadow of a covered pixel", {{255}}, 1, 1, 0x00000000},
        {"shadow of a half covered one", {{128}}, 1, 1, 0x7f000000},
        {"beside the shadow", {{255}}, 1, 0, 0xff000000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const coverage cov(c.rows);
        const glimmora::bitmap image = coverage_to_image(cov.top_down());
        EXPECT_EQ(image.pixel({c.x, c.y}), c.pixel);
    }
}

TEST(CoverageToImage, SevenByTenGivesEightByElevenWithShadowOnlyOutside) {
    const coverage cov(std::vector(10, std::vector<std::uint8_t>(7, 255)), 3);
    const glimmora::bitmap image = coverage_to_image(cov.top_down());
    ASSERT_EQ(image.size(), (glimmora::point{8, 11}));
    for (int y = 0; y <= 10; ++y)
        for (int x = 0; x <= 7; ++x) {
            const std::uint32_t p = image.pixel({x, y});
            // Of the 88 pixels 70 lie over the coverage. The added column and row hold the other
            // 18: 16 of shadow, and (7, 0) and (0, 10), which stay transparent.
            if (x == 7 || y == 10) {
                // Black, transparent only where the shadow does not reach.
                const bool shadowed = x > 0 && y > 0;
                EXPECT_EQ(p, shadowed ? 0x00000000u : 0xff000000u) << x << ", " << y;
            } else {
                EXPECT_EQ(p >> 24, 0u) << x << ", " << y;
            }
        }
    // The outer corners get the shades of the "lit edge" and "dark edge" cases, so what lies
    // beyond the coverage counts as uncovered.
    EXPECT_EQ(image.pixel({0, 0}), 0x00ffffff);
    EXPECT_EQ(image.pixel({3, 4}), 0x00c0c0c0);
    EXPECT_EQ(image.pixel({6, 9}), 0x00818181);
}

TEST(CoverageToImage, NegativePitchReadsRowsBottomUp) {
    const coverage cov({{0, 40, 200}, {255, 90, 0}, {10, 0, 128}, {77, 255, 255}}, 2);
    const bottom_up flipped(cov);
    const glimmora::bitmap expected = coverage_to_image(cov.top_down());
    EXPECT_EQ(testing::first_difference(coverage_to_image(flipped.view), expected), "");
    // Two images could agree and both be wrong, so one pixel is also held against its source byte.
    EXPECT_EQ(expected.pixel({1, 0}) >> 24, 255u - 40u);
}

class FreetypeFonts : public ::testing::Test {
protected:
    FreetypeFonts() { testing::mount_font_fixtures(); }
};

TEST_F(FreetypeFonts, VeraSerifBoldMetricsAndGlyphs) {
    const auto vera = load_freetype_font("VeraSeBd.ttf", 16);
    EXPECT_EQ(vera->ascent(), 16);
    EXPECT_EQ(vera->descent(), 3);
    EXPECT_EQ(vera->line_spacing(), 19);
    EXPECT_FALSE(vera->uses_display_scale());

    // This reference is read again after the blank and the smaller font's glyph are fetched, so it
    // must stay valid while other glyphs are rendered.
    const glyph& a = vera->get_glyph('A');
    EXPECT_EQ(a.offset_x, -1);
    EXPECT_EQ(vera->left_overhang('A'), 1);
    EXPECT_LT(a.offset_y, -8);
    EXPECT_GT(a.advance, 8);
    EXPECT_EQ(vera->right_extent('A'), a.offset_x + a.image.size().x);
    // The blank: no coverage, an empty image, FreeType's advance.
    const glyph& blank = vera->get_glyph(' ');
    EXPECT_TRUE(blank.image.empty());
    EXPECT_GT(blank.advance, 0);

    // Sizes are set per font: another size of the same file does not disturb this one.
    const auto small = load_freetype_font("VeraSeBd.ttf", 12);
    EXPECT_LT(small->get_glyph('A').image.size().y, a.image.size().y);
    EXPECT_LT(small->ascent(), vera->ascent());
}

TEST_F(FreetypeFonts, LoadErrors) {
    EXPECT_THROW(load_freetype_font("absent.ttf", 16), file_not_found);
    const struct {
        const char* name;
        int size;
        const char* message;
    } cases[] = {
        {"junk.ttf", 16, "Unable to load font 'fonts/junk.ttf'"},
        {"default.fnt", 16, "Unable to load font 'fonts/default.fnt'"},
        {"tiny.bdf", 12, "Unable to set font size"},  // the bitmap font has 8 pixels only
        {"VeraSeBd.ttf", 0, "Unable to set font size"},
    };
    for (const auto& c : cases) {
        // ADD_FAILURE does not throw: a load that succeeds is reported and the loop goes on to the
        // next row.
        try {
            load_freetype_font(c.name, c.size);
            ADD_FAILURE() << c.name << " loaded";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), c.message) << c.name;
        }
    }
}

TEST_F(FreetypeFonts, BitmapFontRowsBecomeFullCoverage) {
    const auto tiny = load_freetype_font("tiny.bdf", 8);
    // "W" is 10 pixels wide: two bytes of bits per row.
    const std::uint16_t w_rows[7] = {0x8040, 0x8040, 0x8040, 0x8c40, 0x9240, 0xa140, 0xc0c0};
    std::vector<std::vector<std::uint8_t>> rows;
    for (const std::uint16_t bits : w_rows) {
        rows.emplace_back();
        // Bit 15 is column 0 and bit 6 is column 9, so 0x8040 becomes 255 at both ends of the row
        // and 0 between them.
        for (int x = 0; x < 10; ++x)
            rows.back().push_back(bits >> (15 - x) & 1 ? 255 : 0);
    }
    const glyph& w = tiny->get_glyph('W');
    EXPECT_EQ(w.advance, 11);
    EXPECT_EQ(w.image.size(), (glimmora::point{11, 8}));
    // Fully transparent pixels are left out of both maps, so their colour cannot cause a
    // difference.
    EXPECT_EQ(visible_pixels(w.image),
              visible_pixels(coverage_to_image(coverage(rows).top_down())));

    canvas_target target;
    tiny->draw_text(10, 10, "AW\nWA", 0xffffffff);
    int changed = 0;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 60; ++x)
            changed += target.bitmap().pixel({x, y}) != 0x00203040;
    // Each "W" has 22 ink pixels, so the two alone change 44, before any "A" or shadow.
    EXPECT_GT(changed, 40);
}

}  // namespace
}  // namespace tarvine::corvel
