#include "tarvine/app/failure_window.hpp"

#include <gtest/gtest.h>

#include <string>

#include "tarvine/testing/golden_picture.hpp"
#include "tarvine/testing/picture.hpp"

namespace tarvine {
namespace {

testing::picture picture_of(const failure_picture& drawn) {
    testing::picture p(drawn.width, drawn.height);
    p.pixels = drawn.pixels;
    return p;
}

// Every printable character of the built-in font, a character outside it and a line longer than
// a line holds, as the window shows them at its smaller scale.
TEST(FailureWindowTest, DrawsTheTextInTheBuiltInFontAboveItsButton) {
    std::string every;
    for (char c = ' '; c <= '~'; ++c)
        every += c;
    const std::string text =
        "Game data cannot be read: /opt/harrowmere/res/res00p: a named "
        "pipe, not an archive\n" +
        every + "\nA character outside the font: \xc3\xa9t\xc3\xa9.";
    testing::expect_picture(TARVINE_TEST_DATA_DIR "/failure_window.png",
                            picture_of(draw_failure_picture(text, 1, 20)));
}

// Whatever the text, the window fits on the screen: lines are cut at 64 characters and go on in
// the next, and the lines past those that fit end in "...".
TEST(FailureWindowTest, TheWindowKeepsToItsLinesAndWidth) {
    const failure_picture one_line = draw_failure_picture(std::string(64, 'x'), 2, 3);
    const failure_picture three_lines = draw_failure_picture("x\nx\nx", 2, 3);
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"a line of three lines' length", std::string(64 * 3, 'x')},
        {"many lines", std::string(100, '\n')},
        {"a megabyte in one line", std::string(1 << 20, 'x')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const failure_picture drawn = draw_failure_picture(c.text, 2, 3);
        EXPECT_EQ(drawn.height, three_lines.height);
        EXPECT_LE(drawn.width, one_line.width);
    }
    const failure_picture cut = draw_failure_picture("a\nb\nc\nd", 1, 2);
    const failure_picture shown = draw_failure_picture("a\nb...", 1, 2);
    EXPECT_EQ(cut.pixels, shown.pixels) << "the last line shown ends in \"...\"";
}

}  // namespace
}  // namespace tarvine
