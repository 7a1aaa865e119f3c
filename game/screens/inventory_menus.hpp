#pragma once

// The heroine's inventory, in which confirm uses, puts on or takes off the selected item, and
// the developers' free-item menu, which hands out one of any item of the table per confirm.
// Main thread only; a script error of an item's handler leaves the menu and reaches the caller.

#include <cstdint>

#include "game/screens/item_menu.hpp"

namespace tarvine::corvel {

// The items held, with "E" on a worn item ("R" and "L" on the first and second ring) and the
// count when above 1.
class InventoryMenu final : public BaseInventoryMenu {
public:
    explicit InventoryMenu(inventory& carried);

    // Lists the held items again, leaving the selection where it is.
    void refresh();

private:
    void draw_cell(int x, int y, std::int32_t item) const override;
    bool activate(std::int32_t item) override;
    bool shows_item(std::int32_t item) const override;
};

// Every item of the table with the heroine's count of it, 0 too.
class FreeItemCheatMenu final : public BaseInventoryMenu {
public:
    explicit FreeItemCheatMenu(inventory& carried);

private:
    void draw_cell(int x, int y, std::int32_t item) const override;
    bool activate(std::int32_t item) override;
    bool shows_item(std::int32_t) const override { return true; }
};

void run_inventory_menu(inventory& carried);
void run_free_item_cheat_menu(inventory& carried);

}  // namespace tarvine::corvel
