/*
 * Checks buying and selling against a small shop table, where money is itself an item, GOLD_COIN,
 * and funds are its count. A table of cases covers prices, refusals and limits; separate tests
 * cover what is worn after a trade and a table that has no money item.
 */
#include "game/items/trade.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/script/tests/recording_game.hpp"

namespace tarvine::corvel {
namespace {

// GOLD_COIN and PEBBLE have no value line, so their value is negative and they cannot be bought.
// The prices 7 and 1 are odd to show how halving rounds.
const char* const shop_items = R"(item GOLD_COIN:
    text "money"
item BREAD:
    value 7
item PIN:
    value 1
item PEBBLE:
    text "worth nothing"
item RING_A:
    value 5
    equip_pos RING
item RING_B:
    value 5
    equip_pos RING
item CHARM:
    value 10
    equip_pos NECK
    on unequip:
        set_overlay_text("off", 0)
)";

const item_data& shop_table() {
    static const item_data table(shop_items);
    return table;
}

std::int32_t trade_id(const std::string& name) {
    return shop_table().index_of(name);
}

enum class deal { buy, sell };

// One trade and its outcome. A purchase row is compared with expected and a sale row with sold;
// the field of the other kind is filled in but not read.
struct trade_case {
    const char* what;
    std::int32_t gold;  // funds before
    const char* item;
    std::int32_t before;  // count of the item before
    deal kind;
    purchase expected;  // for a purchase
    bool sold;          // for a sale
    std::int32_t gold_after;
    std::int32_t after;
};

TEST(Trade, PurchasesAndSalesMoveMoneyAndItems) {
    using enum purchase;
    // Refused trades must leave both money and count as they were. In the sale at 997, half of 10
    // would make 1002, which the inventory holds at 999; the item is gone all the same.
    const trade_case cases[] = {
        {"funds equal to the price", 7, "BREAD", 0, deal::buy, bought, false, 0, 1},
        {"one coin short", 6, "BREAD", 0, deal::buy, too_dear, false, 6, 0},
        {"no price is not for sale", 5, "PEBBLE", 0, deal::buy, not_for_sale, false, 5, 0},
        {"a full count keeps the money", 50, "BREAD", 999, deal::buy, no_room, false, 50, 999},
        {"a second ring of a kind", 50, "RING_A", 1, deal::buy, pointless_ring, false, 50, 1},
        {"a first ring", 50, "RING_B", 0, deal::buy, bought, false, 45, 1},
        {"half of 7 is 3", 0, "BREAD", 2, deal::sell, bought, true, 3, 1},
        {"half of 1 is nothing", 4, "PIN", 1, deal::sell, bought, true, 4, 0},
        {"the money stops at 999", 997, "CHARM", 1, deal::sell, bought, true, 999, 0},
        {"none to sell", 4, "BREAD", 0, deal::sell, bought, false, 4, 0},
    };
    for (const trade_case& c : cases) {
        SCOPED_TRACE(c.what);
        testing::recording_game game;
        inventory carried(shop_table());
        carried.add(trade_id("GOLD_COIN"), c.gold);
        carried.add(trade_id(c.item), c.before);
        if (c.kind == deal::buy)
            EXPECT_EQ(buy(carried, trade_id(c.item)), c.expected);
        else
            EXPECT_EQ(sell(carried, trade_id(c.item)), c.sold);
        EXPECT_EQ(funds(carried), c.gold_after);
        EXPECT_EQ(carried.count(trade_id(c.item)), c.after);
    }
}

TEST(Trade, ABoughtRingIsPutOnWhileASlotIsFree) {
    testing::recording_game game;
    inventory carried(shop_table());
    carried.add(trade_id("GOLD_COIN"), 100);
    ASSERT_EQ(buy(carried, trade_id("RING_A")), purchase::bought);
    ASSERT_EQ(buy(carried, trade_id("RING_B")), purchase::bought);
    // The ring bought last is in the first slot, as with equip. Two rings at 5 leave 90 of the
    // 100.
    EXPECT_EQ(carried.equipped_at(equip_position::ring), "RING_B");
    EXPECT_EQ(carried.equipped_at(equip_position::second_ring), "RING_A");
    EXPECT_EQ(funds(carried), 90);
}

TEST(Trade, SellingTheLastWornItemTakesItOffBeforePaying) {
    testing::recording_game game;
    inventory carried(shop_table());
    carried.add(trade_id("CHARM"), 1);
    carried.equip(trade_id("CHARM"));
    game.calls.clear();
    ASSERT_TRUE(sell(carried, trade_id("CHARM")));
    EXPECT_FALSE(carried.equipped(trade_id("CHARM")));
    // The handler runs once, because selling the only CHARM brings its count to 0 while it is
    // worn.
    EXPECT_EQ(game.calls, std::vector<std::string>{"set_overlay_text(off, 0)"});
    EXPECT_EQ(funds(carried), 5);
}

TEST(Trade, ATableWithoutMoneyIsAnError) {
    // Without GOLD_COIN the lookup of the money throws. Index 0 is BREAD, which has a price, so
    // buy gets past its first check and fails on reading the funds.
    const item_data table("item BREAD:\n    value 7\n");
    inventory carried(table);
    EXPECT_THROW(funds(carried), std::runtime_error);
    EXPECT_THROW(buy(carried, 0), std::runtime_error);
}

}  // namespace
}  // namespace tarvine::corvel
