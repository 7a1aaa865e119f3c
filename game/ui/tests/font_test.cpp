#include "game/ui/font.hpp"

#include <gtest/gtest.h>

#include <array>
#include <stdexcept>
#include <string>

#include "game/gfx/sdl_instance.hpp"
#include "game/ui/bitmap_font.hpp"
#include "game/ui/freetype_font.hpp"
#include "game/ui/tests/font_fixtures.hpp"
#include "tarvine/core/error.hpp"
#include "tarvine/testing/test_support.hpp"

namespace tarvine::corvel {
namespace {

using testing::canvas_target;
using testing::default_fnt;

// Glyphs whose image is a bar of the code's colour, reaching 2 pixels left of the pen; the space
// is blank, and the code 0x7f fails until `fail` is cleared. Counts its renders per code.
class counting_font : public font {
public:
    int ascent() const override { return 5; }
    int descent() const override { return 2; }
    int line_spacing() const override { return 9; }

    std::array<int, 256> renders{};
    bool fail = true;

protected:
    void render_glyph(std::uint8_t code, glyph& g) override {
        ++renders[code];
        if (code == 0x7f && fail)
            throw std::runtime_error("Unable to load glyph");
        g.advance = 4;
        if (code == ' ')
            return;
        g.offset_x = -2;
        g.offset_y = -5;
        g.image = glimmora::bitmap(5, 7);
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < 5; ++x)
                *g.image.pixel({x, y}) = 0x00ffffff;
    }
};

TEST(FontGlyphCache, EachCodeIsRenderedOnceBlanksIncluded) {
    canvas_target target;
    counting_font f;
    for (int pass = 0; pass < 3; ++pass) {
        f.draw_text(10, 10, "a b  a\n b", 0xffffffff);
        EXPECT_EQ(f.text_width("a b"), 2 + 4 + 4 + 3);
        EXPECT_EQ(f.advance(' '), 4);
    }
    EXPECT_EQ(f.renders['a'], 1);
    EXPECT_EQ(f.renders['b'], 1);
    EXPECT_EQ(f.renders[' '], 1);
    // The low 8 bits select the glyph.
    EXPECT_EQ(&f.get_glyph(0x161), &f.get_glyph('a'));
    EXPECT_EQ(f.renders['a'], 1);
}

TEST(FontGlyphCache, AFailedRenderIsTriedAgain) {
    counting_font f;
    EXPECT_THROW(f.get_glyph(0x7f), std::runtime_error);
    EXPECT_THROW(f.text_width("a\x7f"), std::runtime_error);
    f.fail = false;
    EXPECT_EQ(f.get_glyph(0x7f).advance, 4);
    EXPECT_EQ(f.renders[0x7f], 3);
}

TEST(FontMeasure, TextWidthOfBytes) {
    small_font small(default_fnt());
    counting_font overhanging;
    const struct {
        font* f;
        std::string text;
        int width;
    } cases[] = {
        {&small, "", 0},
        {&small, "\n", 0},
        {&small, "ab\nabc", 24},
        {&small, "ab\nabc\n", 24},
        {&small, "\xc3\xb6", 16},  // two bytes, two glyphs to measure
        {&overhanging, "a", 2 + 3},
        {&overhanging, "ab", 2 + 4 + 3},
        {&overhanging, "a ", 2 + 4 + 0},  // the blank has no image
        {&overhanging, "ab\n\nabcd", 2 + 12 + 3},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.f->text_width(c.text), c.width) << c.text;
}

// Draws the glyphs one by one where draw_text should put them.
struct expected_glyph {
    int x, y;
    std::uint32_t code;
};

void expect_drawn_as(font& f, const std::string& text, std::uint32_t color,
                     std::initializer_list<expected_glyph> glyphs) {
    EXPECT_EQ(testing::compare_drawings([&] { f.draw_text(20, 30, text, color); },
                                        [&] {
                                            for (const expected_glyph& g : glyphs)
                                                f.draw_glyph(g.x, g.y, g.code, color);
                                        }),
              "")
        << text;
}

TEST(FontDraw, PenPositionsAcrossLinesCodePointsAndIllFormedBytes) {
    small_font small(default_fnt());
    counting_font wide;
    // The small font's baseline is the top of the line.
    expect_drawn_as(small, "He\nlo", 0xffffffff,
                    {{20, 30, 'H'}, {28, 30, 'e'}, {20, 38, 'l'}, {28, 38, 'o'}});
    // One glyph for "ö" although it measures two bytes; U+0141 draws the glyph of 0x41.
    expect_drawn_as(small, "o\xc3\xb6l\xc5\x81", 0xffffffff,
                    {{20, 30, 'o'}, {28, 30, 0xf6}, {36, 30, 'l'}, {44, 30, 0x41}});
    // Only the first decomposed "ö" is composed; the second draws "o" and then 0x08.
    expect_drawn_as(small, "o\xcc\x88o\xcc\x88", 0xffffffff,
                    {{20, 30, 0xf6}, {28, 30, 'o'}, {36, 30, 0x08}});
    // A lone continuation byte, a truncated sequence and a byte that starts none draw as
    // themselves.
    expect_drawn_as(small, "\x80H\xc3(\xff", 0xc08040ff,
                    {{20, 30, 0x80}, {28, 30, 'H'}, {36, 30, 0xc3}, {44, 30, '('}, {52, 30, 0xff}});
    // The first glyph of each line moves right by its overhang; the baseline is ascent lower.
    expect_drawn_as(wide, "ab\nb", 0xffffff80, {{22, 35, 'a'}, {26, 35, 'b'}, {22, 44, 'b'}});
}

TEST(FontDraw, ColourMultipliesAndLowByteIsOpacity) {
    small_font small(default_fnt());
    const struct {
        std::uint32_t color;
        std::uint32_t ink;  // over the opaque background 0x00203040
    } cases[] = {
        {0xffffffff, 0x00ffffff},
        // The top bit set: a negative int, which must not spread into the multiplier.
        {0xffc000ff, 0x00ffc000},
        {0x80808000 | 255, 0x00808080},
        {0xffffff00, 0x00203040},
    };
    for (const auto& c : cases) {
        canvas_target target;
        small.draw_glyph(100, 100, '!', c.color);
        // Column 2 of the top row of "!" is ink.
        EXPECT_EQ(target.bitmap().pixel({102, 100}), c.ink) << std::hex << c.color;
    }
}

class FontRegistry : public ::testing::Test {
protected:
    FontRegistry() { testing::mount_font_fixtures(); }
    ~FontRegistry() override { clear_font_registry(); }
};

TEST_F(FontRegistry, OneFontPerNameAndSize) {
    const font_ptr small = load_font("default", 8);
    EXPECT_EQ(load_font("default", 8), small);
    EXPECT_NE(dynamic_cast<small_font*>(small.get()), nullptr);
    const font_ptr large = load_font("default", 16);
    EXPECT_NE(large, small);
    EXPECT_NE(dynamic_cast<large_font*>(large.get()), nullptr);
    const font_ptr vera12 = load_font("VeraSeBd.ttf", 12);
    const font_ptr vera14 = load_font("VeraSeBd.ttf", 14);
    EXPECT_NE(vera12, vera14);
    EXPECT_EQ(load_font("VeraSeBd.ttf", 12), vera12);
    EXPECT_NE(dynamic_cast<freetype_font*>(vera14.get()), nullptr);
    EXPECT_EQ(load_default_font(14), vera14);

    clear_font_registry();
    EXPECT_NE(load_font("default", 8), small);
    EXPECT_EQ(small->advance('H'), 8);  // held here, it lives on
}

TEST_F(FontRegistry, FailedLoadsRaiseAndStoreNothing) {
    const font_ptr small = load_font("default", 8);
    for (int attempt = 0; attempt < 2; ++attempt) {
        EXPECT_THROW(load_font("missing", 8), file_not_found);
        EXPECT_THROW(load_font("missing.ttf", 8), file_not_found);
        try {
            load_font("junk.ttf", 16);
            ADD_FAILURE() << "junk.ttf loaded";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "Unable to load font 'fonts/junk.ttf'");
        }
        // A dot makes a font file, whatever follows it.
        try {
            load_font("default.fnt", 8);
            ADD_FAILURE() << "default.fnt loaded";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "Unable to load font 'fonts/default.fnt'");
        }
        try {
            load_font("default", 12);
            ADD_FAILURE() << "size 12 loaded";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "Illegal size for 8x8 font: 12");
        }
    }
    EXPECT_EQ(load_font("default", 8), small);
}

TEST_F(FontRegistry, EmptiedWhenSdlShutsDown) {
    // Each instance's end empties what was stored while it ran, the second's too: the first font
    // stored after a clearing hands the callback over again.
    TARVINE_IN_CHILD_PROCESS({
        for (int instance = 1; instance <= 2; ++instance) {
            std::weak_ptr<font> loaded;
            {
                sdl_instance sdl;
                loaded = load_font("default", 8);
                EXPECT_EQ(load_font("default", 8), loaded.lock());
            }
            EXPECT_TRUE(loaded.expired()) << "a font outlived SDL instance " << instance;
        }
    });
    // Stored while no SDL instance lives: the next instance's end empties the registry.
    TARVINE_IN_CHILD_PROCESS({
        const std::weak_ptr<font> loaded = load_font("default", 16);
        {
            sdl_instance sdl;
            EXPECT_FALSE(loaded.expired());
        }
        EXPECT_TRUE(loaded.expired());
    });
}

}  // namespace
}  // namespace tarvine::corvel
