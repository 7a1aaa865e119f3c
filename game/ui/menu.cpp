/*
 * Steps and draws vertical menus. A step goes first to the selected item, where a confirm press
 * becomes either a callback or a chosen result, and then to cancel and the up and down keys.
 * Drawing walks the same list and gives each item its distance from the selection, from which its
 * colour follows. Items are only ever appended, so a selection that was valid stays valid.
 */
#include "game/ui/menu.hpp"

#include <algorithm>
#include <cstdlib>

#include "game/gfx/appearance.hpp"
#include "game/input/input.hpp"
#include "game/ui/font.hpp"
#include "game/ui/loop_clock.hpp"
#include "tarvine/core/log.hpp"

namespace tarvine::corvel {

namespace {

constexpr int text_width = 512;
constexpr int menu_font_size = 16;

}  // namespace

void draw_menu_pointer(int x, int y) {
    static const appearance arrow("misc16x16", 1, 0);
    // The animation argument grows by one every 20 ms, 50 a second, so the pointer's speed follows
    // the clock and not the drawing rate.
    arrow.draw(x, y + 1, static_cast<std::int32_t>(steady_ms() / 20), 0);
}

std::uint32_t menu_item_color(bool enabled, int distance) {
    if (enabled)
        return distance == 0 ? 0xffc000ff : 0xffffffff;
    return distance == 0 ? 0x808080ff : 0xc0c0c0ff;
}

simple_menu_item::simple_menu_item(std::function<void()> on_select)
    : on_select_(std::move(on_select)) {}

bool simple_menu_item::update() {
    if (!is_enabled() || !Input::pressed(Input::confirm))
        return false;
    // True makes menu::update return 1, which tells the caller to read selected().
    if (!on_select_)
        return true;
    // After the function has run, the false below lets menu::update go on to cancel, up and down
    // in the same step.
    on_select_();
    return false;
}

plain_text_menu_item::plain_text_menu_item(const std::string& text, bool enabled,
                                           std::function<void()> on_select)
    : simple_menu_item(std::move(on_select)),
      text_(text, text_width, load_default_font(menu_font_size)),
      enabled_(enabled) {}

void plain_text_menu_item::draw(int x, int y, int distance) const {
    text_.draw(x, y, menu_item_color(enabled_, distance));
}

int plain_text_menu_item::width() const {
    return text_.width();
}

dynamic_text_menu_item::dynamic_text_menu_item(std::function<std::string()> text,
                                               std::function<bool()> enabled, int width_units,
                                               std::function<void()> on_select)
    : simple_menu_item(std::move(on_select)),
      text_(std::move(text)),
      enabled_(std::move(enabled)),
      width_units_(width_units) {}

void dynamic_text_menu_item::draw(int x, int y, int distance) const {
    const bool enabled = is_enabled();
    // The text may differ from one draw to the next, but width() does not follow it: the units
    // given at construction must leave room for the longest text.
    text_block(text_(), text_width, load_default_font(menu_font_size))
        .draw(x, y, menu_item_color(enabled, distance));
}

bool always_enabled() {
    return true;
}

int menu_line_height() {
    static const int height = [] {
        const font_ptr f = load_default_font(menu_font_size);
        return f->ascent() + f->descent();
    }();
    return height;
}

menu::menu(const std::vector<std::string>& texts, int selected) {
    for (const std::string& text : texts)
        add_text_item(text);
    // Has to come after the items are added, because select checks the index against the present
    // list and would turn any index into 0 on an empty one.
    select(selected);
}

void menu::add_text_item(const std::string& text, bool enabled) {
    add_item(std::make_shared<plain_text_menu_item>(text, enabled));
}

void menu::add_action_item(const std::string& text, std::function<void()> on_select, bool enabled) {
    add_item(std::make_shared<plain_text_menu_item>(text, enabled, std::move(on_select)));
}

void menu::add_item(std::shared_ptr<menu_item> item) {
    items_.push_back(std::move(item));
}

void menu::select(int index) {
    selected_ = index >= 0 && index < static_cast<int>(items_.size()) ? index : 0;
}

int menu::width() const {
    int widest = 0;
    for (const auto& item : items_)
        widest = std::max(widest, item->width());
    // The 16 is the same pointer column by which draw shifts the items; the two must change
    // together.
    return widest + 16;
}

int menu::height() const {
    return static_cast<int>(items_.size()) * menu_line_height() + 2;
}

void menu::draw(int x, int y) const {
    draw(x, y, 0, static_cast<int>(items_.size()));
}

void menu::draw(int x, int y, int first, int count) const {
    const int size = static_cast<int>(items_.size());
    // With 5 items, first 3 and count 10 give end 5, and a first of 9 becomes 5 and draws nothing.
    // Limiting count to what is left before adding it also keeps the sum from overflowing.
    first = std::clamp(first, 0, size);
    const int end = first + std::clamp(count, 0, size - first);
    if (first == end)
        return;
    const int line = menu_line_height();
    if (selected_ >= first && selected_ < end)
        draw_menu_pointer(x, y + (selected_ - first) * line);
    for (int i = first; i < end; ++i)
        items_[i]->draw(x + 16, y + (i - first) * line, std::abs(i - selected_));
}

int menu::update() {
    // An empty menu has nothing to choose or move to: it can only be left.
    if (items_.empty())
        return -1;
    // Asked before cancel, so when both keys arrive in one step the choice wins.
    if (items_[selected_]->update())
        return 1;
    if (Input::pressed(Input::cancel))
        return -1;
    const int count = static_cast<int>(items_.size());
    const int before = selected_;
    // Adding count first keeps the dividend from going negative: with 3 items, up from 0 gives (0
    // + 3 - 1) % 3 = 2. Up and down in the same step undo each other, and then nothing is logged.
    if (Input::stepped(Input::up))
        selected_ = (selected_ + count - 1) % count;
    if (Input::stepped(Input::down))
        selected_ = (selected_ + 1) % count;
    if (selected_ != before)
        log_message(1, "Menu item %s selected", selected_);
    return 0;
}

}  // namespace tarvine::corvel
