#pragma once

// The shops' rules: the heroine pays an item's full value for it in gold coins and is paid half
// of it back. The count of "GOLD_COIN" is her money.

#include <cstdint>

#include "game/items/inventory.hpp"

namespace tarvine::corvel {

inline constexpr const char* money_item = "GOLD_COIN";

enum class purchase {
    bought,
    too_dear,        // the price is above her funds
    not_for_sale,    // the item has no price (value below 0)
    no_room,         // she carries as many as she can
    pointless_ring,  // a second ring of a kind she already has would do nothing
};

// Her count of gold coins; raises "Illegal item name" when the table has no money.
std::int32_t funds(const inventory& carried);

// Buys one of the item when it can be bought (puts it on when its place is free); anything
// else than `bought` changes nothing.
purchase buy(inventory& carried, std::int32_t item);

// Half the item's value, rounded down; 0 for an item without a price.
std::int32_t sale_price(const item_record& item);

// Sells one (taking off the last of a worn item first) for its sale price; the money stops at
// the inventory's cap. False, changing nothing, when she carries none.
bool sell(inventory& carried, std::int32_t item);

}  // namespace tarvine::corvel
