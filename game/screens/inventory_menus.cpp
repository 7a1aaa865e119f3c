/*
 * Fills the item grid in two ways: with the items held, which confirm uses, or with the whole item
 * table, from which confirm hands out one. Both menus work on the caller's inventory and read its
 * counts at each draw, but the cells change only when list is called, so InventoryMenu must list
 * again after an item is used.
 */
#include "game/screens/inventory_menus.hpp"

#include <algorithm>
#include <numeric>
#include <vector>

#include "game/items/inventory.hpp"

namespace tarvine::corvel {
namespace {

// The result ascends by item number, which the binary search in activate relies on.
std::vector<std::int32_t> held_items(const inventory& carried) {
    std::vector<std::int32_t> held;
    for (std::int32_t i = 0; i < carried.table().size(); ++i)
        if (carried.count(i) != 0)
            held.push_back(i);
    return held;
}

}  // namespace

InventoryMenu::InventoryMenu(inventory& carried) : BaseInventoryMenu(carried) {
    refresh();
}

void InventoryMenu::refresh() {
    list(held_items(carried()));
}

void InventoryMenu::draw_cell(int x, int y, std::int32_t item) const {
    const std::int32_t count = carried().count(item);
    if (count == 0)
        return;
    draw_picture(x, y, item);
    if (carried().equipped(item)) {
        // The ring positions are compared first, as "E" is the mark for whatever is worn anywhere
        // else.
        const char* mark = item == carried().equipped_index(equip_position::ring)          ? "R"
                           : item == carried().equipped_index(equip_position::second_ring) ? "L"
                                                                                           : "E";
        draw_text(x + 20, y + 12, mark);
    }
    if (count > 1)
        draw_count(x, y, count);
}

bool InventoryMenu::activate(std::int32_t item) {
    if (carried().count(item) == 0)
        return false;
    // When use answers true the menu closes at once, so the grid is not listed again.
    if (carried().use(item))
        return true;
    // A used-up item leaves the grid; the selection stays on the item or moves to the next.
    const int selected = selection();
    const bool on_listed = selected < static_cast<int>(cells().size());
    // The item number is copied before refresh replaces the cells it is read from.
    const std::int32_t remembered = on_listed ? cells()[static_cast<std::size_t>(selected)] : -1;
    refresh();
    if (!on_listed)
        return false;
    const auto& listed = cells();
    // Finds the same item or the next higher one. If 7 is used up in cells 3, 7, 9, the search in
    // 3, 9 stops at 9, in cell 1; if 9 is used up instead, it reaches the end and the last cell is
    // selected.
    const auto next = std::lower_bound(listed.begin(), listed.end(), remembered);
    if (listed.empty())
        select(0);
    else if (next == listed.end())
        select(static_cast<int>(listed.size()) - 1);
    else
        select(static_cast<int>(next - listed.begin()));
    return false;
}

bool InventoryMenu::shows_item(std::int32_t item) const {
    return carried().count(item) != 0;
}

FreeItemCheatMenu::FreeItemCheatMenu(inventory& carried) : BaseInventoryMenu(carried) {
    std::vector<std::int32_t> all(static_cast<std::size_t>(carried.table().size()));
    // Item numbers run from 0 without gaps, so the cell number equals the item number.
    std::iota(all.begin(), all.end(), 0);
    list(std::move(all));
}

void FreeItemCheatMenu::draw_cell(int x, int y, std::int32_t item) const {
    draw_picture(x, y, item);
    draw_count(x, y, carried().count(item));
}

bool FreeItemCheatMenu::activate(std::int32_t item) {
    carried().add(item, 1);
    // Runs after add, so the new piece is already in the inventory when equipping is tried.
    carried().auto_equip(item);
    return false;
}

void run_inventory_menu(inventory& carried) {
    InventoryMenu menu(carried);
    run_item_menu(menu);
}

void run_free_item_cheat_menu(inventory& carried) {
    FreeItemCheatMenu menu(carried);
    run_item_menu(menu);
}

}  // namespace tarvine::corvel
