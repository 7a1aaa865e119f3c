// Whole pictures of drawn text, compared with the pictures in tests/data/ that someone looked at.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "game/ui/font.hpp"
#include "game/ui/tests/font_fixtures.hpp"
#include "game/ui/tests/picture_check.hpp"
#include "game/ui/text_block.hpp"

namespace tarvine::corvel {
namespace {

using testing::canvas_target;

// The fixtures must be mounted before draw loads a font, and the canvas must exist before draw
// paints. The registry is cleared once the lambda's own font pointers are gone, so each picture
// starts by loading its fonts anew. The qualified call at the end reaches the shared helper
// instead of this function.
void expect_picture(const std::string& name, const std::function<void()>& draw) {
    testing::mount_font_fixtures();
    canvas_target target;
    draw();
    clear_font_registry();
    testing::expect_picture(name, target.bitmap());
}

const char* const pangram = "Harrowmere: the quick brown fox jumps over the lazy dog. 0123456789";

TEST(TextPictures, BitmapFonts) {
    expect_picture("bitmap_fonts", [] {
        // The small glyphs stand 32 to a row in cells of 10 by 12 pixels: code 65 is in column 1
        // of row 2, at x = 18, y = 32. The last column starts at 318, which leaves the text at 340
        // clear.
        const font_ptr small = load_font("default", 8);
        const font_ptr large = load_font("default", 16);
        // Every glyph, Latin-1 bytes drawn one by one.
        for (int c = 0; c < 256; ++c)
            small->draw_glyph(8 + 10 * (c % 32), 8 + 12 * (c / 32), c, 0xffffffff);
        // The second line sets an o with a combining diaeresis beside the precomposed letter, so
        // the picture shows how each is drawn.
        small->draw_text(340, 8, "Hello!\nHello o\xcc\x88 \xc3\xb6", 0xffffffff);
        // The last byte of the colour is the opacity, and 0x80 is about half of 0xff.
        small->draw_text(340, 40, "Hello! half opacity", 0xffffff80);
        small->draw_text(340, 56, "Hello! 0xffc000ff", 0xffc000ff);
        // The large glyphs use cells of 20 pixels; their last row starts at 120 + 7 * 20 = 260,
        // above the text at 300.
        for (int c = 0; c < 256; ++c)
            large->draw_glyph(8 + 20 * (c % 32), 120 + 20 * (c / 32), c, 0xffffffff);
        large->draw_text(8, 300, "Hello!\nHello! Hello!", 0xffffffff);
        large->draw_text(8, 350, "Hello!", 0xffffff80);
        large->draw_text(120, 350, "Hello!", 0xffc000ff);
        large->draw_text(240, 350, "Hello!", 0x40ff40ff);
    });
}

TEST(TextPictures, VeraSerifBoldSizes) {
    expect_picture("vera_sizes", [] {
        int y = 10;
        for (const int size : {12, 16, 24}) {
            const font_ptr f = load_font("VeraSeBd.ttf", size);
            f->draw_text(10, y, pangram, 0xffffffff);
            y += f->line_spacing();
            // The first three accented letters are single Latin-1 bytes and the others are UTF-8.
            // The former are ill-formed as UTF-8, and next_code_point gives such bytes one by one
            // by their value.
            f->draw_text(10, y,
                         "AVATAR Wave! \xc4\xd6\xdc \xc3\xa4\xc3\xb6\xc3\xbc\xc3\x9f \xc3\xa9\n",
                         0xffffffff);
            // draw_text does not move y, so the caller steps down itself, with 8 more pixels
            // between sizes.
            y += f->line_spacing() + 8;
        }
        const font_ptr f = load_font("VeraSeBd.ttf", 16);
        f->draw_text(10, y, "Half opacity: 128", 0xffffff80);
        f->draw_text(250, y, "Gold: 0xffc000ff", 0xffc000ff);
        y += 30;
        f->draw_text(10, y, "Line feeds\nstart again at x,\n\none empty line above.", 0xffffffff);
        f->draw_text(330, y, "A\nAA\nAAA", 0x80c0ffff);
    });
}

TEST(TextPictures, LayoutMarkupAndPartialDraw) {
    expect_picture("text_layout", [] {
        const font_ptr f = load_font("VeraSeBd.ttf", 16);
        // Markup is a six-digit hex colour, a colon and the coloured text, all in braces.
        const std::string story =
            "The {ff8000:orange lantern} burns low. {40c0ff:Blue} water drips from the "
            "ceiling of the old guild hall, and somewhere below a {ff4040:door} creaks.\n"
            "A new paragraph after a line feed.";
        // Laid out once to a width of 300 and drawn three times, so the draws differ only in
        // place, colour and limit.
        const text_block block(story, 300, f);
        block.draw(10, 10, 0xffffffff, -1);
        // Half opacity over a text with coloured words shows how markup colours and the opacity of
        // the draw combine.
        block.draw(330, 10, 0xffffff80, -1);
        // A limit of -1 draws the whole block; 40 stops part way through the text.
        block.draw(10, 200, 0xffffffff, 40);
        const text_block narrow("Narrow columns wrap inside words like Harrowmere", 90, f);
        narrow.draw(330, 200, 0xffffffff, -1);
        const text_block small_block("{ff8000:Hello!} Hello!\nHello!", 60, load_font("default", 8));
        small_block.draw(10, 400, 0xffffffff, -1);
        small_block.draw(110, 400, 0xffffffff, 9);
    });
}

TEST(TextPictures, IllFormedBytes) {
    expect_picture("ill_formed", [] {
        // In order: a lone continuation byte, a lead byte followed by "(", a three-byte sequence
        // missing its last byte, two bytes that never occur in UTF-8, and an encoded surrogate.
        const std::string bytes =
            "ok \x80 lone, \xc3( cut, \xe2\x82 short, \xff\xfe, \xed\xa0\x80 end";
        load_font("default", 8)->draw_text(10, 10, bytes, 0xffffffff);
        load_font("default", 16)->draw_text(10, 30, bytes, 0xffffffff);
        const font_ptr vera = load_font("VeraSeBd.ttf", 16);
        vera->draw_text(10, 60, bytes, 0xffffffff);
        // These sequences are well formed, but their code points, U+0141, U+0142, U+20AC and
        // U+1F600, lie beyond Latin-1.
        vera->draw_text(10, 90, "\xc5\x81\xc5\x82 above 255: \xe2\x82\xac\xf0\x9f\x98\x80",
                        0xffffffff);
        // The same bytes doubled go through the line layout as well, not just through draw_text.
        text_block(bytes + " " + bytes, 300, vera).draw(10, 130, 0xffc000ff, -1);
    });
}

}  // namespace
}  // namespace tarvine::corvel
