#pragma once

// The shops: the buy menu lists what a shop offers with the heroine's count and the full price
// of each, the sell menu what she carries that has a price, at half of it. Both show her funds,
// the count of gold coins, below the grid, and stay open for further deals until closed, the
// sell menu also once she has nothing left to sell. Main thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "game/screens/item_menu.hpp"

namespace tarvine::corvel {

class BuyMenu final : public BaseInventoryMenu {
public:
    // Raises "Illegal item name" for a name the item table does not know. Names may repeat.
    BuyMenu(inventory& carried, const std::vector<std::string>& offered);

private:
    void draw_cell(int x, int y, std::int32_t item) const override;
    // Refuses, unchanged, what she cannot pay, what has no price and what she has no room for;
    // a second ring of a kind she has is refused with a word why.
    bool activate(std::int32_t item) override;
    bool shows_item(std::int32_t) const override { return true; }
    std::int32_t funds() const override;
};

class SellMenu final : public BaseInventoryMenu {
public:
    explicit SellMenu(inventory& carried);

    // Whether she has anything to sell.
    bool has_goods() const { return !cells().empty(); }

private:
    void draw_cell(int x, int y, std::int32_t item) const override;
    // A sold-out cell stays in place, empty, and the selection stays.
    bool activate(std::int32_t item) override;
    bool shows_item(std::int32_t item) const override;
    std::int32_t funds() const override;
};

// The menus in their pull-down window until closed. The names are all looked up before the buy
// menu opens. The sell menu shows nothing and answers false when there is nothing to sell.
void run_buy_menu(inventory& carried, const std::vector<std::string>& offered);
bool run_sell_menu(inventory& carried);

}  // namespace tarvine::corvel
