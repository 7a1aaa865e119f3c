/*
 * Draws a settings line in three columns and colours the whole line by how its two values compare.
 * Each draw calls both value functions once and uses the same strings for the comparison and for
 * the text, so colour and words agree. The enabled test and the distance from the selected line
 * settle the rest of the colour.
 */
#include "game/screens/config_menu_item.hpp"

#include <utility>

#include "game/ui/font.hpp"
#include "game/ui/text_block.hpp"

namespace tarvine::corvel {

namespace {

constexpr int font_size = 16;
constexpr int text_width = 512;
// The value columns lie 144 pixels apart; a wider chosen value runs into the one in effect.
constexpr int value_x = 224;
constexpr int actual_value_x = 368;

}  // namespace

std::uint32_t config_item_color(bool enabled, bool values_differ, bool selected) {
    // A disabled item keeps its plain colour even when the values differ.
    if (!enabled || !values_differ)
        return menu_item_color(enabled, selected ? 0 : 1);
    return selected ? 0xff8000ff : 0xff8f8fff;
}

config_menu_item::config_menu_item(std::string label, std::function<std::string()> value,
                                   std::function<std::string()> actual_value,
                                   std::function<void()> on_select,
                                   std::function<bool()> enabled_test)
    : simple_menu_item(std::move(on_select)),
      label_(std::move(label)),
      value_(std::move(value)),
      actual_value_(std::move(actual_value)),
      enabled_test_(std::move(enabled_test)) {}

void config_menu_item::draw(int x, int y, int distance) const {
    const font_ptr font = load_default_font(font_size);
    const std::string value = value_();
    const std::string actual = actual_value_();
    const std::uint32_t color =
        config_item_color(is_enabled(), !actual.empty() && actual != value, distance == 0);
    text_block(label_, text_width, font).draw(x, y, color);
    // Values come from the settings file: shown as they are, never read as markup.
    text_block(escape_markup(value), text_width, font).draw(x + value_x, y, color);
    text_block(escape_markup(actual), text_width, font).draw(x + actual_value_x, y, color);
}

}  // namespace tarvine::corvel
