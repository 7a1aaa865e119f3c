#include "game/ui/text_block.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/ui/bitmap_font.hpp"
#include "game/ui/freetype_font.hpp"
#include "game/ui/tests/font_fixtures.hpp"
#include "tarvine/core/log.hpp"
#include "tarvine/testing/log_capture.hpp"

namespace tarvine::corvel {
namespace {

using testing::default_fnt;

font_ptr small() {
    static const font_ptr f = std::make_shared<small_font>(default_fnt());
    return f;
}

// Lines of one run each, in the drawing colour.
std::vector<text_line> plain(std::initializer_list<const char*> texts) {
    std::vector<text_line> lines;
    for (const char* t : texts)
        lines.push_back(*t ? text_line{{t, -1}} : text_line{});
    return lines;
}

TEST(TextBlockLayout, LinesWidthHeightAndCountWithTheSmallFont) {
    const struct {
        std::string text;
        int max_width;
        std::vector<text_line> lines;
        int width;
        int char_count;
    } cases[] = {
        {"", 100, {}, 0, 0},
        // The last line counts the pen plus the extent: one advance more than its edge.
        {"abc", 100, plain({"abc"}), 32, 3},
        {"abc\n", 100, plain({"abc"}), 32, 3},
        // A wrapped line counts its exact right edge; the blank at the break goes.
        {"abc def", 40, plain({"abc", "def"}), 32, 6},
        // A fit needs pen + 8 below the width.
        {"abcdef", 40, plain({"abcd", "ef"}), 32, 6},
        {"ab\n\ncd", 100, plain({"ab", "", "cd"}), 24, 4},
        // Blanks at the start of the text or after a line feed stay and break nothing.
        {"  ab\n cd", 100, plain({"  ab", " cd"}), 40, 7},
        {"ab  cd", 40, plain({"ab", "cd"}), 24, 4},
        {"ab cd", 32, plain({"ab", "cd"}), 24, 4},
        // No room for any character: each stays alone on its line.
        {"ab c", 0, plain({"a", "b", "c"}), 16, 3},
        {"ab", 1, plain({"a", "b"}), 16, 2},
        {"a\nb", -5, plain({"a", "b"}), 16, 2},
        {" a", -5, plain({" ", "a"}), 16, 2},
        // Bytes are laid out, whatever they decode to.
        {"\xc3\xb6\xff", 100, plain({"\xc3\xb6\xff"}), 32, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("\"" + c.text + "\" in " + std::to_string(c.max_width));
        const text_block block(c.text, c.max_width, small());
        EXPECT_EQ(block.lines(), c.lines);
        EXPECT_EQ(block.width(), c.width);
        EXPECT_EQ(block.char_count(), c.char_count);
        const int lines = static_cast<int>(c.lines.size());
        EXPECT_EQ(block.height(), lines == 0 ? 0 : 8 + 8 * (lines - 1) + 3);
    }
}

// A path too long for a line breaks after a separator, never inside a name, as a file's name in
// a failed save's message once did ("...Wren.harrowmere_s" / "avegame"). In the small font a
// line holds n characters when 8 × n < the width; the last line counts one advance more.
TEST(TextBlockLayout, APathBreaksAfterItsLastSeparatorThatFits) {
    const struct {
        std::string text;
        int max_width;
        std::vector<text_line> lines;
        int width;
    } cases[] = {
        {"ab/cdef", 48, plain({"ab/", "cdef"}), 40},
        {"/aa/bb/cccc", 64, plain({"/aa/bb/", "cccc"}), 56},
        {"c:\\dd\\eeee", 56, plain({"c:\\dd\\", "eeee"}), 48},
        // A blank later in the line is the later break.
        {"a/b cdefg", 56, plain({"a/b", "cdefg"}), 48},
        // The separator later in the line is the later break.
        {"ab c/defg", 56, plain({"ab c/", "defg"}), 40},
        // A separator at the start of a line, after a blank or before one breaks nothing of its
        // own: the name is cut where it overflows.
        {"/abcdefg", 48, plain({"/abcd", "efg"}), 40},
        {"ab /cdefg", 56, plain({"ab", "/cdefg"}), 56},
        {"abcd/ efgh", 48, plain({"abcd/", "efgh"}), 40},
        // Where a line ends no sooner, nothing changes.
        {"ab/cd", 48, plain({"ab/cd"}), 48},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("\"" + c.text + "\" in " + std::to_string(c.max_width));
        const text_block block(c.text, c.max_width, small());
        EXPECT_EQ(block.lines(), c.lines);
        EXPECT_EQ(block.width(), c.width);
    }
}

TEST(TextBlockLayout, MarkupColoursRuns) {
    const struct {
        std::string text;
        int max_width;
        std::vector<text_line> lines;
    } cases[] = {
        {"x{ff8000:or}y", 100, {{{"x", -1}, {"or", 0xff8000}, {"y", -1}}}},
        // Nothing readable as hexadecimal: black.
        {"{zzzzzz:ab}c", 100, {{{"ab", 0}, {"c", -1}}}},
        // Leading blanks are skipped, reading stops at the first non-digit, and the text goes
        // on eight bytes after the brace.
        {"{ 1a:abXYZ", 100, {{{"YZ", 0x1a}}}},
        {"ab{12", 100, {{{"ab", -1}}}},
        {"a}b", 100, {{{"ab", -1}}}},
        {"{00ff00:ab cd}", 32, {{{"ab", 0x00ff00}}, {{"cd", 0x00ff00}}}},
        // The break before a character that starts a new run leaves the run out.
        {"ab{ff0000:cd}", 24, {{{"ab", -1}}, {{"cd", 0xff0000}}}},
        {"a{0000ff:b\nc}d", 100, {{{"a", -1}, {"b", 0xff}}, {{"c", 0xff}, {"d", -1}}}},
        // A brace right after "{" is text, inside a span or outside one.
        {"a{{b{}c", 100, {{{"a{b}c", -1}}}},
        {"{00ff00:({{)}x", 100, {{{"({)", 0x00ff00}, {"x", -1}}}},
        {"{00ff00:(){}}x", 100, {{{"()}", 0x00ff00}, {"x", -1}}}},
        {"ab{", 100, {{{"ab", -1}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(text_block(c.text, c.max_width, small()).lines(), c.lines);
    }
}

TEST(TextBlockLayout, EscapedTextReadsBackAsItself) {
    for (const std::string text : {"", "plain", "{", "}", "}{", "{ff0000:x}", "a{{b}}"}) {
        SCOPED_TRACE(text);
        const std::string escaped = escape_markup(text);
        std::vector<text_line> uncoloured, coloured;
        if (!text.empty()) {
            uncoloured.push_back({{text, -1}});
            coloured.push_back({{text, 0xff0000}});
        }
        EXPECT_EQ(text_block(escaped, 1000, small()).lines(), uncoloured);
        EXPECT_EQ(text_block("{ff0000:" + escaped + "}", 1000, small()).lines(), coloured);
    }
    EXPECT_EQ(escape_markup("a{b}"), "a{{b{}");
}

TEST(TextBlockLayout, OverhangOfTheFirstCharacterCounts) {
    testing::mount_font_fixtures();
    const font_ptr vera = load_freetype_font("VeraSeBd.ttf", 16);
    const text_block block("AA", 1000, vera);
    EXPECT_EQ(block.width(), 1 + 2 * vera->advance('A') + vera->right_extent('A'));
    EXPECT_EQ(block.height(), 16 + 3 + 3);
}

// Its time, linear in the length, is measured by bench/text.cpp.
TEST(TextBlockLayout, MegabyteWithoutBreaksIsCutAtTheWidth) {
    const std::string text(1 << 20, 'w');
    const text_block block(text, 600, small());
    // 74 characters fit: 73 × 8 + 8 < 600.
    EXPECT_EQ(block.lines().size(), (text.size() + 73) / 74);
    EXPECT_EQ(block.char_count(), 1 << 20);
    EXPECT_EQ(block.width(), 74 * 8);
}

// A text that data, a saved game or a script sets is shown as far as max_shown_text bytes, cut
// at a character's start, with one line naming what it is; a text that fits, or a cut that falls
// between characters, loses nothing more.
TEST(ShownText, CutAtTheLimitOnACharactersStart) {
    const std::string a(max_shown_text, 'a');
    const std::string before(max_shown_text - 1, 'a');
    const std::string e_acute = "\xc3\xa9", euro = "\xe2\x82\xac";
    const struct {
        const char* name;
        std::string text;
        std::string shown;
    } cases[] = {
        {"empty", "", ""},
        {"just at the limit", a, a},
        {"one byte over", a + "b", a},
        {"a megabyte", std::string(1 << 20, 'w'), std::string(max_shown_text, 'w')},
        // A two-byte character whose second byte would be the first cut off.
        {"a character across the cut", before + e_acute + "z", before},
        {"a three-byte character ending at the limit",
         std::string(max_shown_text - 3, 'a') + euro + "z",
         std::string(max_shown_text - 3, 'a') + euro},
        {"a three-byte character across the cut", std::string(max_shown_text - 2, 'a') + euro,
         std::string(max_shown_text - 2, 'a')},
        // Continuation bytes all the way back: nothing is a character's start.
        {"continuation bytes only", std::string(max_shown_text + 1, '\x80'), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        log_capture log;
        const std::string shown = shown_text(c.text, "The test's text");
        // Compared whole, not shown: the texts take up to a megabyte.
        EXPECT_TRUE(shown == c.shown) << "of " << c.text.size() << " bytes, " << shown.size()
                                      << " were shown, not the first " << c.shown.size();
        const std::vector<std::string> lines =
            c.text.size() > max_shown_text
                ? std::vector<std::string>{"The test's text of " + std::to_string(c.text.size()) +
                                           " bytes is shown cut to its first 4096: " +
                                           log_quote(c.text, 64)}
                : std::vector<std::string>{};
        EXPECT_EQ(log.texts_from(4), lines);
    }
}

// Draws the glyphs one by one where the block should put them.
struct placed {
    int x, y;
    std::uint32_t code;
    std::uint32_t color;
};

void expect_block_draws(const text_block& block, std::uint32_t color, int max_chars,
                        std::initializer_list<placed> glyphs) {
    EXPECT_EQ(testing::compare_drawings([&] { block.draw(50, 60, color, max_chars); },
                                        [&] {
                                            for (const placed& g : glyphs)
                                                small()->draw_glyph_in_line(g.x, g.y, g.code,
                                                                            g.color);
                                        }),
              "");
}

TEST(TextBlockDraw, LimitColoursAndIllFormedBytes) {
    const text_block two_lines("He\nlo", 100, small());
    expect_block_draws(two_lines, 0xffffffff, -1,
                       {{50, 60, 'H', 0xffffffff},
                        {58, 60, 'e', 0xffffffff},
                        {50, 68, 'l', 0xffffffff},
                        {58, 68, 'o', 0xffffffff}});
    expect_block_draws(two_lines, 0xffffffff, 0, {});
    expect_block_draws(
        two_lines, 0xffffffff, 3,
        {{50, 60, 'H', 0xffffffff}, {58, 60, 'e', 0xffffffff}, {50, 68, 'l', 0xffffffff}});
    // A coloured run keeps the caller's opacity.
    expect_block_draws(text_block("H{ff8000:e}l", 100, small()), 0xffffff80, -1,
                       {{50, 60, 'H', 0xffffff80},
                        {58, 60, 'e', 0xff800080},
                        {66, 60, 'l', 0xffffffff & 0xffffff80}});
    // The limit counts code points, the count bytes: a limit of char_count draws everything.
    const text_block mixed("\xc3\xb6\x80H\xc3", 100, small());
    EXPECT_EQ(mixed.char_count(), 5);
    expect_block_draws(mixed, 0xffffffff, mixed.char_count(),
                       {{50, 60, 0xf6, 0xffffffff},
                        {58, 60, 0x80, 0xffffffff},
                        {66, 60, 'H', 0xffffffff},
                        {74, 60, 0xc3, 0xffffffff}});
    expect_block_draws(mixed, 0xffffffff, 2,
                       {{50, 60, 0xf6, 0xffffffff}, {58, 60, 0x80, 0xffffffff}});
    // An empty block draws nothing.
    expect_block_draws(text_block(), 0xffffffff, -1, {});
    expect_block_draws(text_block("", 100, small()), 0xffffffff, -1, {});
}

}  // namespace
}  // namespace tarvine::corvel
