/*
 * Trades items for money, which is an ordinary item in the same inventory. A purchase makes all
 * its checks before it changes anything, so a refusal leaves the inventory untouched.
 */
#include "game/items/trade.hpp"

namespace tarvine::corvel {

std::int32_t funds(const inventory& carried) {
    return carried.count(carried.table().index_of(money_item));
}

purchase buy(inventory& carried, std::int32_t item) {
    const item_record& record = carried.table()[item];
    // A negative price would pay her for taking the item.
    if (record.value < 0)
        return purchase::not_for_sale;
    // Throws if the table has no money item, before anything has changed.
    if (record.value > funds(carried))
        return purchase::too_dear;
    // The inventory would cap the count and keep her money.
    if (carried.count(item) >= inventory::max_count)
        return purchase::no_room;
    if (record.equip_pos == equip_position::ring && carried.count(item) != 0)
        return purchase::pointless_ring;
    // The price is at most the funds here, so the full amount is taken and the count cannot fall
    // below 0.
    carried.add(carried.table().index_of(money_item), -record.value);
    carried.add(item, 1);
    carried.auto_equip(item);
    return purchase::bought;
}

// Half the value, rounded down: 7 gives 3 and 1 gives 0. An item without a price also brings 0.
std::int32_t sale_price(const item_record& item) {
    return item.value < 0 ? 0 : item.value / 2;
}

bool sell(inventory& carried, std::int32_t item) {
    // Looked up first, so a table without money throws before the item is taken.
    const std::int32_t money = carried.table().index_of(money_item);
    if (carried.count(item) == 0)
        return false;
    // Taking the last one also takes it off if worn, and its handler runs before the money
    // arrives.
    carried.add(item, -1);
    carried.add(money, sale_price(carried.table()[item]));
    return true;
}

}  // namespace tarvine::corvel
