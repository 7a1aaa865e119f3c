/*
 * Presents buying and selling on the shared item grid, leaving the deals themselves to buy and
 * sell. Each menu lists its cells once, in its constructor, so a deal changes the counts and funds
 * drawn but never the layout.
 */
#include "game/screens/shop_menus.hpp"

#include "game/items/inventory.hpp"
#include "game/items/trade.hpp"
#include "tarvine/core/log.hpp"

namespace tarvine::corvel {
namespace {

std::vector<std::int32_t> offered_items(const inventory& carried,
                                        const std::vector<std::string>& offered) {
    // Keeps the shop's order and its repeats, one cell for each name.
    std::vector<std::int32_t> items;
    items.reserve(offered.size());
    for (const std::string& name : offered)
        items.push_back(carried.table().index_of(name));
    return items;
}

std::vector<std::int32_t> goods(const inventory& carried) {
    std::vector<std::int32_t> items;
    // A value of 0 still counts as a price here; only items with a negative value are left out.
    for (std::int32_t i = 0; i < carried.table().size(); ++i)
        if (carried.count(i) != 0 && carried.table()[i].value >= 0)
            items.push_back(i);
    return items;
}

}  // namespace

BuyMenu::BuyMenu(inventory& carried, const std::vector<std::string>& offered)
    : BaseInventoryMenu(carried) {
    list(offered_items(carried, offered));
}

void BuyMenu::draw_cell(int x, int y, std::int32_t item) const {
    draw_picture(x, y, item);
    draw_count(x, y, carried().count(item));
    // The price sits 8 pixels above the count, so the two lines of 8-pixel text do not overlap.
    draw_right_aligned(x, y,
                       std::string("$").append(std::to_string(carried().table()[item].value)));
}

bool BuyMenu::activate(std::int32_t item) {
    // Only the ring refusal is explained; after any other result the menu just stays open with the
    // counts as they now are.
    if (buy(carried(), item) == purchase::pointless_ring)
        text_box("You already have one and there's no point in buying another.");
    return false;
}

std::int32_t BuyMenu::funds() const {
    // The qualifier is needed: a bare funds would find this member instead of the function.
    return corvel::funds(carried());
}

SellMenu::SellMenu(inventory& carried) : BaseInventoryMenu(carried) {
    list(goods(carried));
}

void SellMenu::draw_cell(int x, int y, std::int32_t item) const {
    const std::int32_t count = carried().count(item);
    if (count == 0)
        return;
    draw_picture(x, y, item);
    if (count > 1)
        draw_count(x, y, count);
    draw_right_aligned(
        x, y, std::string("$").append(std::to_string(sale_price(carried().table()[item]))));
}

bool SellMenu::activate(std::int32_t item) {
    sell(carried(), item);
    return false;
}

bool SellMenu::shows_item(std::int32_t item) const {
    // The grid asks this before drawing or activating a cell, so confirm on a sold-out cell does
    // nothing.
    return carried().count(item) != 0;
}

std::int32_t SellMenu::funds() const {
    return corvel::funds(carried());
}

void run_buy_menu(inventory& carried, const std::vector<std::string>& offered) {
    // Built before the log line, so an unknown item name raises before the menu is reported as
    // opening.
    BuyMenu menu(carried, offered);
    log_message(1, "Opening the buy menu");
    run_item_menu(menu);
}

bool run_sell_menu(inventory& carried) {
    SellMenu menu(carried);
    // Tested once, before the window opens; selling the last item later does not close the menu.
    if (!menu.has_goods())
        return false;
    log_message(1, "Opening the sell menu");
    run_item_menu(menu);
    return true;
}

}  // namespace tarvine::corvel
