#pragma once

// Menus: a vertical list of items with a pointer at the selected one, moved with up and down
// (wrapping) and chosen with confirm. An item either closes the menu when chosen or runs its own
// action and leaves the menu open. Disabled items can be selected but not chosen. Main thread
// only.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game/ui/text_block.hpp"

namespace tarvine::corvel {

class menu_item {
public:
    virtual ~menu_item() = default;
    // At (x, y); distance is how many lines the item lies from the selected one (0: selected).
    virtual void draw(int x, int y, int distance) const = 0;
    virtual int width() const = 0;
    // One step while the item is selected; true when it was chosen.
    virtual bool update() = 0;
    virtual bool is_enabled() const { return true; }
};

// The text colour (0xRRGGBBAA) of an item by its state and its distance from the selection.
std::uint32_t menu_item_color(bool enabled, int distance);

// Chosen by confirm while enabled. With an on-select function the function runs instead and the
// menu stays open.
class simple_menu_item : public menu_item {
public:
    explicit simple_menu_item(std::function<void()> on_select = {});
    bool update() override;

private:
    std::function<void()> on_select_;
};

// A fixed text, laid out once with the default font at 16 for lines of 512 pixels.
class plain_text_menu_item final : public simple_menu_item {
public:
    plain_text_menu_item(const std::string& text, bool enabled,
                         std::function<void()> on_select = {});
    void draw(int x, int y, int distance) const override;
    int width() const override;
    bool is_enabled() const override { return enabled_; }

private:
    text_block text_;
    bool enabled_;
};

// A text asked of its function and laid out anew on every draw; its width is given in units
// of 16 pixels. Empty functions raise std::bad_function_call when used.
class dynamic_text_menu_item final : public simple_menu_item {
public:
    dynamic_text_menu_item(std::function<std::string()> text, std::function<bool()> enabled,
                           int width_units, std::function<void()> on_select = {});
    void draw(int x, int y, int distance) const override;
    int width() const override { return width_units_ * 16; }
    bool is_enabled() const override { return enabled_(); }

private:
    std::function<std::string()> text_;
    std::function<bool()> enabled_;
    int width_units_;
};

// The enabled test of items that have no condition.
bool always_enabled();

// Ascent plus descent of the default font at 16, taken once.
int menu_line_height();

// Copies share their items and keep their own selection.
class menu {
public:
    menu() = default;
    // One enabled plain text item per text; see select.
    menu(const std::vector<std::string>& texts, int selected);

    void add_text_item(const std::string& text, bool enabled = true);
    void add_action_item(const std::string& text, std::function<void()> on_select,
                         bool enabled = true);
    void add_item(std::shared_ptr<menu_item> item);

    int selected() const { return selected_; }
    // An index outside the items selects the first.
    void select(int index);
    const std::vector<std::shared_ptr<menu_item>>& items() const { return items_; }

    // The widest item + 16 (the pointer's column); 16 when empty.
    int width() const;
    // Items × line height + 2.
    int height() const;
    // The pointer beside the selected item, the items right of it; nothing when empty.
    void draw(int x, int y) const;
    // The same for the `count` items from `first` on, the first of them at y; the pointer only
    // when the selected item is among them.
    void draw(int x, int y, int first, int count) const;
    // 1 when the selected item was chosen, -1 for cancel (and for a menu without items), else
    // 0 after moving the selection with up or down.
    int update();

private:
    int selected_ = 0;
    std::vector<std::shared_ptr<menu_item>> items_;
};

// The animated pointer of a selected line whose top is at y ("misc16x16" tile 1).
void draw_menu_pointer(int x, int y);

}  // namespace tarvine::corvel
