// Whole pictures of drawn text, compared exactly with PNG pictures in tests/data/ that someone
// looked at. A missing or differing picture is written to a fresh directory under the system's
// temporary directory, named in the failure, to be looked at (and copied to tests/data/ once it
// is right).

#include <gtest/gtest.h>

#include <stdlib.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>
#include <system_error>

#include "game/ui/font.hpp"
#include "game/ui/tests/font_fixtures.hpp"
#include "game/ui/text_block.hpp"
#include "tarvine/core/tests/temp_dir.hpp"
#include "tarvine/util/image/multi_array.hpp"
#include "tarvine/util/image/png.hpp"

namespace tarvine::corvel {
namespace {

using testing::canvas_target;

multi_array<unsigned int, 2> to_array(const glimmora::bitmap& b) {
    multi_array<unsigned int, 2> image(b.size().x, b.size().y);
    for (int y = 0; y < b.size().y; ++y)
        for (int x = 0; x < b.size().x; ++x)
            image(x, y) = b.pixel({x, y});
    return image;
}

// Where a picture to look at goes: a directory of its own that outlives the test.
std::filesystem::path keep(const std::string& name, const glimmora::bitmap& picture) {
    static const std::filesystem::path dir = [] {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "tarvine-text-pictures-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            throw std::system_error(errno, std::generic_category(), "mkdtemp " + pattern);
        return std::filesystem::path(pattern);
    }();
    const std::filesystem::path file = dir / (name + ".png");
    tarvine::testing::spill(file, encode_png(to_array(picture)));
    return file;
}

void expect_picture(const std::string& name, const std::function<void()>& draw) {
    SCOPED_TRACE(name);
    testing::mount_font_fixtures();
    canvas_target target;
    draw();
    clear_font_registry();
    const std::filesystem::path fixture =
        std::filesystem::path(TARVINE_TEST_DATA_DIR) / (name + ".png");
    if (!std::filesystem::exists(fixture)) {
        ADD_FAILURE() << "no picture " << fixture << "; the drawn one is "
                      << keep(name, target.bitmap());
        return;
    }
    const multi_array<unsigned int, 2> expected = decode_png(tarvine::testing::slurp(fixture));
    ASSERT_EQ(expected.width(), 640);
    ASSERT_EQ(expected.height(), 480);
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            if (expected(expected.x0 + x, expected.y0 + y) != target.bitmap().pixel({x, y})) {
                ADD_FAILURE() << "differs from " << fixture << " at (" << x << ", " << y
                              << "); the drawn picture is " << keep(name, target.bitmap());
                return;
            }
}

const char* const pangram = "Harrowmere: the quick brown fox jumps over the lazy dog. 0123456789";

TEST(TextPictures, BitmapFonts) {
    expect_picture("bitmap_fonts", [] {
        const font_ptr small = load_font("default", 8);
        const font_ptr large = load_font("default", 16);
        std::string all;
        for (int c = 1; c < 256; ++c) {
            if (c % 32 == 0)
                all += '\n';
            all += c == '\n' ? ' ' : static_cast<char>(c);
        }
        // Every glyph, Latin-1 bytes drawn one by one.
        for (int c = 0; c < 256; ++c)
            small->draw_glyph(8 + 10 * (c % 32), 8 + 12 * (c / 32), c, 0xffffffff);
        small->draw_text(340, 8, "Hello!\nHello o\xcc\x88 \xc3\xb6", 0xffffffff);
        small->draw_text(340, 40, "Hello! half opacity", 0xffffff80);
        small->draw_text(340, 56, "Hello! 0xffc000ff", 0xffc000ff);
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
            f->draw_text(10, y,
                         "AVATAR Wave! \xc4\xd6\xdc \xc3\xa4\xc3\xb6\xc3\xbc\xc3\x9f \xc3\xa9\n",
                         0xffffffff);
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
        const std::string story =
            "The {ff8000:orange lantern} burns low. {40c0ff:Blue} water drips from the "
            "ceiling of the old guild hall, and somewhere below a {ff4040:door} creaks.\n"
            "A new paragraph after a line feed.";
        const text_block block(story, 300, f);
        block.draw(10, 10, 0xffffffff, -1);
        block.draw(330, 10, 0xffffff80, -1);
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
        const std::string bytes =
            "ok \x80 lone, \xc3( cut, \xe2\x82 short, \xff\xfe, \xed\xa0\x80 end";
        load_font("default", 8)->draw_text(10, 10, bytes, 0xffffffff);
        load_font("default", 16)->draw_text(10, 30, bytes, 0xffffffff);
        const font_ptr vera = load_font("VeraSeBd.ttf", 16);
        vera->draw_text(10, 60, bytes, 0xffffffff);
        vera->draw_text(10, 90, "\xc5\x81\xc5\x82 above 255: \xe2\x82\xac\xf0\x9f\x98\x80",
                        0xffffffff);
        text_block(bytes + " " + bytes, 300, vera).draw(10, 130, 0xffc000ff, -1);
    });
}

}  // namespace
}  // namespace tarvine::corvel
