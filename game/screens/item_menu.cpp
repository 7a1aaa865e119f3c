#include "game/screens/item_menu.hpp"

#include <algorithm>
#include <utility>

#include "game/gfx/draw.hpp"
#include "game/gfx/tile_set.hpp"
#include "game/input/input.hpp"
#include "game/items/inventory.hpp"
#include "game/items/item_table.hpp"
#include "game/ui/font.hpp"
#include "game/ui/text_utils.hpp"
#include "tarvine/core/log.hpp"

namespace tarvine::corvel {
namespace {

constexpr std::uint32_t white = 0xffffffff;
// The description's lines fit the window in the 8-pixel font.
constexpr int description_width = 63;

// The registry keeps the font once loaded; holding it here would outlive the registry's
// clearing at shut-down.
font_ptr menu_font() {
    return load_font("default", 8);
}

}  // namespace

// Confirm acts on an item: buys it, sells it, uses it up. What a press typed ahead would do
// cannot be undone, so the window takes confirm only once it is shown.
BaseInventoryMenu::BaseInventoryMenu(inventory& carried)
    : WindowInteraction(0, choice_kind::irreversible), carried_(carried) {}

void BaseInventoryMenu::list(std::vector<std::int32_t> items) {
    cells_ = std::move(items);
    rows_ = std::max<int>(1, static_cast<int>((cells_.size() + columns - 1) / columns));
    keep_selection_shown();
}

void BaseInventoryMenu::keep_selection_shown() {
    const int row = selection_ / columns;
    if (row < first_row_)
        first_row_ = row;
    else if (row >= first_row_ + rows_shown())
        first_row_ = row - rows_shown() + 1;
    first_row_ = std::clamp(first_row_, 0, rows_ - rows_shown());
}

void BaseInventoryMenu::draw(int x, int y) const {
    const int below = y + cell_size * rows_shown();
    const auto first = static_cast<std::size_t>(first_row_ * columns);
    const std::size_t end =
        std::min(cells_.size(), static_cast<std::size_t>((first_row_ + rows_shown()) * columns));
    for (std::size_t c = first; c < end; ++c) {
        const std::int32_t item = cells_[c];
        if (!shows_item(item))
            continue;
        const int cell = static_cast<int>(c);
        draw_cell(x + cell_size * (cell % columns), y + cell_size * (cell / columns - first_row_),
                  item);
        if (cell != selection_)
            continue;
        const std::vector<std::string> lines =
            split_lines(carried_.table()[item].text, description_width);
        for (std::size_t j = 0; j < lines.size(); ++j)
            draw_text(x + 4, below + 12 + 8 * static_cast<int>(j), lines[j]);
    }
    display::draw_rect(x + cell_size * (selection_ % columns),
                       y + cell_size * (selection_ / columns - first_row_), cell_size, cell_size,
                       white);
    if (const std::int32_t money = funds(); money >= 0)
        draw_text(x + 4, below + 4, "Current funds: " + std::to_string(money));
}

int BaseInventoryMenu::update() {
    ++ticks_;
    // A press, not a hold: one whose release came in the same poll closes the menu too.
    if (Input::pressed(Input::cancel) || Input::pressed(Input::inventory))
        return 1;
    if (Input::pressed(Input::confirm) && selection_ < static_cast<int>(cells_.size())) {
        const std::int32_t item = cells_[static_cast<std::size_t>(selection_)];
        if (shows_item(item) && activate(item))
            return 1;
    }
    move_selection();
    return 0;
}

void BaseInventoryMenu::move_selection() {
    // The four moves are tested one after another, so a diagonal moves twice in one tick.
    const int cells = columns * rows_;
    const int before = selection_;
    if (Input::stepped(Input::left))
        selection_ = (selection_ > 0 ? selection_ : cells) - 1;
    if (Input::stepped(Input::right))
        selection_ = (selection_ + 1) % cells;
    // Up from the top row goes to the start of the last row.
    if (Input::stepped(Input::up))
        selection_ = selection_ < columns ? columns * (rows_ - 1) : selection_ - columns;
    if (Input::stepped(Input::down))
        selection_ = (selection_ + columns) % cells;
    if (selection_ != before) {
        keep_selection_shown();
        log_message(1, "Item cell %s selected", selection_);
    }
}

void BaseInventoryMenu::draw_picture(int x, int y, std::int32_t item) const {
    const Tile& tile = carried_.table()[item].appearance.get_tile();
    const TileSet& set = tile.tile_set();
    tile.draw(x + (cell_size - set.tile_width()) / 2, y + (cell_size - set.tile_height()) / 2,
              ticks_, 0, 255);
}

void BaseInventoryMenu::draw_count(int x, int y, std::int32_t count) {
    std::string text = std::to_string(count);
    if (text.size() < 3)
        text.insert(0, 3 - text.size(), ' ');
    draw_text(x + 4, y + 20, text);
}

void BaseInventoryMenu::draw_right_aligned(int x, int y, const std::string& text) {
    draw_text(x + cell_size - 8 * static_cast<int>(text.size()), y + 12, text);
}

void BaseInventoryMenu::draw_text(int x, int y, const std::string& text) {
    menu_font()->draw_text(x, y, text, white);
}

void run_item_menu(BaseInventoryMenu& menu) {
    run_pulldown(menu, menu.window_width(), menu.window_height());
}

}  // namespace tarvine::corvel
