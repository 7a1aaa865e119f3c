/*
 * Makes the font files that tests load and the helpers with which they inspect drawings. On first
 * use a temporary directory is filled with good and deliberately bad font files and added to the
 * global compound archive, once per process. The drawing helpers put a bitmap in place of the
 * display's contexts, so that ordinary drawing code can run against it and two results can be
 * compared pixel by pixel.
 */
#include "game/ui/tests/font_fixtures.hpp"

#include <filesystem>
#include <memory>

#include "game/gfx/display.hpp"
#include "game/gfx/draw.hpp"
#include "tarvine/fs/compound_archive.hpp"
#include "tarvine/glimmora/render_context.hpp"
#include "tarvine/testing/temp_dir.hpp"

namespace tarvine::corvel::testing {

using tarvine::testing::slurp;
using tarvine::testing::spill;

// Column c becomes bit c, so the leftmost character is the lowest bit: "#....#.." gives 0x01 |
// 0x20 = 0x21. A row may be shorter than eight characters, but all eight rows must be given, as a
// null pointer would be read.
std::array<std::uint8_t, 8> glyph_rows(const std::array<const char*, 8>& rows) {
    std::array<std::uint8_t, 8> bytes{};
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 8 && rows[r][c]; ++c)
            if (rows[r][c] == '#')
                bytes[r] |= std::uint8_t(1u << c);
    return bytes;
}

namespace {

// Column 3 of rows 1 to 6 carries bits 0 to 5 of the code and column 4 carries bits 3 to 8, so all
// eight bits appear and no two patterns are alike. For code 65, row 1 is 0x2a (bit 0), row 4 is
// 0x32 (bit 6) and the other side rows are 0x22. Row 7 stays blank.
builtin_font_block make_default_fnt() {
    builtin_font_block block{};
    // Every glyph a pattern of its code: a frame open at the bottom, the code's bits inside.
    for (int c = 0; c < 256; ++c)
        for (int r = 0; r < 7; ++r)
            block[8 * c + r] =
                r == 0 ? 0x3e
                       : std::uint8_t(0x22 | ((c >> (r - 1)) & 1) << 3 | ((c >> (r + 2)) & 1) << 4);
    // Replaces a pattern, so it has to run after the loops. The unsigned parameter keeps 0xf6 at
    // 246; as a signed char it would be negative and point before the block.
    const auto put = [&](unsigned char code, const std::array<const char*, 8>& rows) {
        const auto bytes = glyph_rows(rows);
        std::copy(bytes.begin(), bytes.end(), block.begin() + 8 * code);
    };
    put('H', {"#....#..", "#....#..", "#....#..", "######..", "#....#..", "#....#..", "#....#..",
              "........"});
    put('e', {"........", "........", ".####...", "#....#..", "######..", "#.......", ".####...",
              "........"});
    put('l', {".##.....", "..#.....", "..#.....", "..#.....", "..#.....", "..#.....", ".###....",
              "........"});
    put('o', {"........", "........", ".####...", "#....#..", "#....#..", "#....#..", ".####...",
              "........"});
    put('!', {"..#.....", "..#.....", "..#.....", "..#.....", "..#.....", "........", "..#.....",
              "........"});
    put(0xf6, {".#..#...", "........", ".####...", "#....#..", "#....#..", "#....#..", ".####...",
               "........"});
    // The space needs blank rows of its own, or it would keep the frame pattern; the metrics test
    // expects no visible pixel in it.
    put(' ', {"........", "........", "........", "........", "........", "........", "........",
              "........"});
    return block;
}

// Just two glyphs, A and W, with A as the default character. W is 10 pixels wide, so each of its
// rows takes two bytes: 8040 sets columns 0 and 9. Its advance of 11 differs from the 8 of A,
// which makes the font proportional.
const char* const tiny_bdf =
    "STARTFONT 2.1\n"
    "FONT -test-tiny-medium-r-normal--8-80-75-75-c-80-iso8859-1\n"
    "SIZE 8 75 75\n"
    "FONTBOUNDINGBOX 10 8 0 -1\n"
    "STARTPROPERTIES 5\n"
    "PIXEL_SIZE 8\n"
    "POINT_SIZE 80\n"
    "FONT_ASCENT 7\n"
    "FONT_DESCENT 1\n"
    "DEFAULT_CHAR 65\n"
    "ENDPROPERTIES\n"
    "CHARS 2\n"
    "STARTCHAR A\n"
    "ENCODING 65\n"
    "SWIDTH 500 0\n"
    "DWIDTH 8 0\n"
    "BBX 6 7 0 0\n"
    "BITMAP\n"
    "30\n48\n84\n84\nFC\n84\n84\n"
    "ENDCHAR\n"
    "STARTCHAR W\n"
    "ENCODING 87\n"
    "SWIDTH 700 0\n"
    "DWIDTH 11 0\n"
    "BBX 10 7 0 0\n"
    "BITMAP\n"
    "8040\n8040\n8040\n8C40\n9240\nA140\nC0C0\n"
    "ENDCHAR\n"
    "ENDFONT\n";

struct mounted_fixtures {
    mounted_fixtures() {
        const std::filesystem::path fonts = dir / "fonts";
        const builtin_font_block& block = default_fnt();
        const std::string bytes(block.begin(), block.end());
        spill(fonts / "default.fnt", bytes);
        spill(fonts / "short.fnt", bytes.substr(0, 100));
        // Appends 5000 - 2048 = 2952 bytes, so the first 2048 are still the valid font.
        spill(fonts / "long.fnt", bytes + std::string(5000 - bytes.size(), '\xff'));
        spill(fonts / "tiny.bdf", tiny_bdf);
        // The one font that is not generated here: it comes from the system's font directory, so
        // the machine running the tests needs it installed.
        spill(fonts / "VeraSeBd.ttf",
              slurp("/usr/share/fonts/truetype/ttf-bitstream-vera/VeraSeBd.ttf"));
        spill(fonts / "junk.ttf", "This is no font, only some words in a file.\n");
        fs::global_compound_archive().add_dir_archive(dir.str());
    }
    tarvine::testing::temp_dir dir;
};

}  // namespace

const builtin_font_block& default_fnt() {
    static const builtin_font_block block = make_default_fnt();
    return block;
}

namespace {

const mounted_fixtures& mounted() {
    // Built at the first call and kept until the process ends, so the mounted directory outlasts
    // each test that reads from it.
    static const mounted_fixtures fixtures;
    return fixtures;
}

}  // namespace

void mount_font_fixtures() {
    mounted();
}

std::filesystem::path font_fixture_dir() {
    // Mounts the fixtures too if that has not happened yet, so a test may call this without
    // mount_font_fixtures before it.
    return mounted().dir.path();
}

// Leaves out exactly the value 0xff000000. A pixel of 0 is kept, so black drawn with a zero top
// byte still shows up in the map.
std::map<std::pair<int, int>, std::uint32_t> visible_pixels(const glimmora::bitmap& image) {
    std::map<std::pair<int, int>, std::uint32_t> found;
    for (int y = 0; y < image.size().y; ++y)
        for (int x = 0; x < image.size().x; ++x)
            if (const std::uint32_t p = image.pixel({x, y}); p != 0xff000000)
                found[{x, y}] = p;
    return found;
}

// The inner scope ends the first target before the second is made, so the display's contexts
// belong to one target at a time and both drawings start on a fresh background.
std::string compare_drawings(const std::function<void()>& drawing,
                             const std::function<void()>& expected) {
    glimmora::bitmap drawn;
    {
        canvas_target target;
        drawing();
        drawn = target.bitmap();
    }
    canvas_target target;
    expected();
    return first_difference(drawn, target.bitmap());
}

canvas_target::canvas_target(std::uint32_t background) : target_(640, 480) {
    // The contexts have to be set before the fill, which draws through the display and not on
    // target_ directly.
    display::set_contexts(glimmora::render_context(target_));
    display::fill_rect(0, 0, 640, 480, background);
}

// Empties the contexts before target_ is destroyed, so the display keeps none that refers to it.
// Earlier contexts are not restored, so targets must not be nested: the end of an inner one would
// leave the outer without contexts.
canvas_target::~canvas_target() {
    display::window_context = {};
    display::canvas = {};
}

}  // namespace tarvine::corvel::testing
