/*
 * Checks how a menu item made of a label, a value and the value in effect is drawn, and that its
 * width is constant. The drawing tests render the item and a reference that `draw_columns` builds
 * from plain text blocks, then compare the two; an empty comparison result means they match. Each
 * test mounts the font fixtures before it builds an item.
 */
#include "game/screens/config_menu_item.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

#include "game/ui/font.hpp"
#include "game/ui/tests/font_fixtures.hpp"
#include "game/ui/text_block.hpp"

namespace tarvine::corvel {
namespace {

// The lambda holds its own copy of the text, so the item may call it after the argument is gone.
std::function<std::string()> text_of(std::string s) {
    return [s] { return s; };
}

// The three texts as the item should draw them: in one colour at x, x + 224 and x + 368.
void draw_columns(int x, int y, const std::string& label, const std::string& value,
                  const std::string& actual, std::uint32_t color) {
    const font_ptr font = load_default_font(16);
    text_block(label, 512, font).draw(x, y, color);
    text_block(value, 512, font).draw(x + 224, y, color);
    text_block(actual, 512, font).draw(x + 368, y, color);
}

// The expected colour depends on whether the distance is 0, whether the item is enabled, and
// whether a non-empty third text differs from the second.
TEST(ConfigMenuItem, ColourFollowsStateAndAgreementOfTheValues) {
    testing::mount_font_fixtures();
    const struct {
        const char* value;
        const char* actual;
        bool enabled;
        int distance;
        std::uint32_t color;
    } cases[] = {
        {"opengl3", "opengl3", true, 0, 0xffc000ff},
        {"opengl3", "opengl3", true, 2, 0xffffffff},
        {"opengl3", "software", true, 0, 0xff8000ff},
        {"opengl3", "software", true, 1, 0xff8f8fff},
        // Nothing in effect to compare with is no difference.
        {"opengl3", "", true, 0, 0xffc000ff},
        {"opengl3", "", true, 1, 0xffffffff},
        // Disabled items keep the plain items' grey, differing or not.
        {"opengl3", "software", false, 0, 0x808080ff},
        {"opengl3", "opengl3", false, 3, 0xc0c0c0ff},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.value) + " / " + c.actual + (c.enabled ? "" : ", disabled") +
                     ", distance " + std::to_string(c.distance));
        const bool enabled = c.enabled;
        const config_menu_item item(
            "Rasterizer:", text_of(c.value), text_of(c.actual), [] {},
            [enabled] { return enabled; });
        EXPECT_EQ(item.is_enabled(), c.enabled);
        EXPECT_EQ(testing::compare_drawings(
                      [&] { item.draw(24, 40, c.distance); },
                      [&] { draw_columns(24, 40, "Rasterizer:", c.value, c.actual, c.color); }),
                  "");
    }
}

// Values from the settings file are shown as they are, braces included.
TEST(ConfigMenuItem, ValuesAreNotMarkup) {
    testing::mount_font_fixtures();
    const config_menu_item item(
        "Rasterizer:", text_of("{ff0000:x}"), text_of(""), [] {}, always_enabled);
    // In markup `{{` stands for an opening brace and `{}` for a closing one, so the reference has
    // to escape `{ff0000:x}` to come out with the same characters.
    EXPECT_EQ(testing::compare_drawings(
                  [&] { item.draw(0, 0, 1); },
                  [&] { draw_columns(0, 0, "Rasterizer:", "{{ff0000:x{}", "", 0xffffffff); }),
              "");
}

TEST(ConfigMenuItem, WidthIsFixedWhateverTheTexts) {
    testing::mount_font_fixtures();
    const std::string wide(200, 'W');
    const config_menu_item item(
        wide, text_of(wide), text_of(wide), [] {}, always_enabled);
    // The width must come out the same for 200 letters per text as for empty texts.
    EXPECT_EQ(item.width(), 512);
    const config_menu_item empty(
        "", text_of(""), text_of(""), [] {}, always_enabled);
    EXPECT_EQ(empty.width(), 512);
}

}  // namespace
}  // namespace tarvine::corvel
