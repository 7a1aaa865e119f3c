#pragma once

// The common ground of the item menus: a grid of 16 picture cells a row in a pull-down window,
// a white frame on the selected cell, the selected item's description and, in the shops, the
// heroine's funds below the grid. The direction actions move the selection (wrapping round),
// confirm acts on the selected item, cancel and the inventory action close the menu. A grid of
// more rows than the canvas holds shows as many as fit and scrolls to keep the selection in
// sight, as the other menus do. What a cell shows and what confirming does belongs to each menu;
// a confirmation typed ahead, before the menu stood shown, acts on nothing. Main thread only.

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "game/gfx/canvas.hpp"
#include "game/ui/window.hpp"

namespace tarvine::corvel {

class inventory;

class BaseInventoryMenu : public WindowInteraction {
public:
    static constexpr int columns = 16;
    static constexpr int cell_size = 32;
    // The rows a window on the canvas holds, with the text below and its frame.
    static constexpr int most_rows_shown = (canvas_height - 40 - 16) / cell_size;

    explicit BaseInventoryMenu(inventory& carried);

    void draw(int x, int y) const override;
    int update() override;

    // The window that holds the grid as it is now: 512 pixels wide, room for the text below.
    int window_width() const { return columns * cell_size; }
    int window_height() const { return cell_size * rows_shown() + 40; }

    const std::vector<std::int32_t>& cells() const noexcept { return cells_; }
    int rows() const noexcept { return rows_; }
    // The rows the window shows, and the first of them.
    int rows_shown() const noexcept { return std::min(rows_, most_rows_shown); }
    int first_row_shown() const noexcept { return first_row_; }
    int selection() const noexcept { return selection_; }
    void select(int cell) noexcept {
        selection_ = cell;
        keep_selection_shown();
    }

protected:
    // The cells' items, as many rows as they need (at least one).
    void list(std::vector<std::int32_t> items);

    virtual void draw_cell(int x, int y, std::int32_t item) const = 0;
    // True closes the menu.
    virtual bool activate(std::int32_t item) = 0;
    virtual bool shows_item(std::int32_t item) const = 0;
    // The funds shown below the grid; below 0 shows none.
    virtual std::int32_t funds() const { return -1; }

    // The pieces of a cell: the item's picture centred, a count right-aligned in three
    // characters at the lower left, and a text ending at the cell's right edge.
    void draw_picture(int x, int y, std::int32_t item) const;
    static void draw_count(int x, int y, std::int32_t count);
    static void draw_right_aligned(int x, int y, const std::string& text);
    static void draw_text(int x, int y, const std::string& text);

    inventory& carried() const noexcept { return carried_; }

private:
    void move_selection();
    void keep_selection_shown();

    inventory& carried_;
    std::vector<std::int32_t> cells_;
    int ticks_ = 0;
    int rows_ = 1;
    int first_row_ = 0;
    int selection_ = 0;
};

// Shows the menu in a pull-down window until it closes.
void run_item_menu(BaseInventoryMenu& menu);

}  // namespace tarvine::corvel
