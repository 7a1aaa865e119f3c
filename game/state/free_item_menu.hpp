#pragma once

// The free-item debug menu, which lists every item of the item table, comes with the item
// menus. Until then this takes its place under its final name: it logs that it cannot be shown
// and changes nothing.

namespace tarvine::corvel {

class inventory;

void run_free_item_cheat_menu(inventory& items);

}  // namespace tarvine::corvel
