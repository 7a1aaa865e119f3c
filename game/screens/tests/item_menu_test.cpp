#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "game/input/input.hpp"
#include "game/items/inventory.hpp"
#include "game/items/item_table.hpp"
#include "game/screens/inventory_menus.hpp"
#include "game/screens/shop_menus.hpp"
#include "game/screens/tests/screen_script.hpp"
#include "game/ui/interaction.hpp"
#include "game/ui/tests/loop_test_support.hpp"
#include "game/ui/window.hpp"
#include "game/world/entities/game.hpp"
#include "game/world/tests/script_world.hpp"
#include "tarvine/libs/sdl/sdl_event.hpp"
#include "tarvine/libs/sdl/sdl_key_codes.hpp"

namespace tarvine::corvel {
namespace {

using testing::at_rest;
using testing::fake_clock;
using testing::run_on_demo_data;
using testing::screen_script;

// Return is the inventory action as well as confirm, and closes the item menus; Z only confirms.
constexpr std::int32_t confirm_key = 'z';
constexpr std::int32_t tab_key = sdl::key_tab;

// Handlers reach the heroine's inventory through the game, so the tests make this table the
// game's.
const char* const menu_items = R"(item GOLD_COIN:
    appearance items 2
item SCROLL:
    appearance items 0
    text "A scroll that crumbles once read"
    on use:
        player_receive("SCROLL", -1)
        return 0
item HERB:
    appearance items 1
    on use:
        return 0
item AMULET:
    appearance items 9
    value 40
    equip_pos MEDALLION
item RING_A:
    appearance items 3
    value 10
    equip_pos RING
item ELIXIR:
    appearance items 0
    on use:
        return 1
)";

const item_data& menu_table() {
    static const item_data table(menu_items);
    return table;
}

std::int32_t id(const char* name) {
    return menu_table().index_of(name);
}

// The game's inventory over the test table, holding `counts` of the named items.
inventory& holding(std::initializer_list<std::pair<const char*, std::int32_t>> counts) {
    inventory& carried = the_game().get_inventory();
    carried = inventory(menu_table());
    for (const auto& [name, n] : counts)
        carried.add(id(name), n);
    return carried;
}

void press_together(const std::vector<std::int32_t>& keys, bool down) {
    for (const std::int32_t key : keys)
        sdl::push_event(testing::key_event(key, down));
}

// Moves in a grid of three rows (a buy list of 40 cells, longer than the item table), each
// batch of keys pressed together in one step.
TEST(ItemMenu, TheSelectionWrapsRoundTheGrid) {
    struct move_case {
        int from;
        std::vector<std::vector<std::int32_t>> keys;
        int to;
    };
    const move_case cases[] = {
        {0, {{sdl::key_left}}, 47},
        {47, {{sdl::key_right}}, 0},
        {5, {{sdl::key_up}}, 32},  // the first cell of the last row, not the same column
        {37, {{sdl::key_down}}, 5},
        {20, {{sdl::key_left, sdl::key_up}}, 3},  // both moves in one tick
        {16, {{sdl::key_down}, {sdl::key_down}}, 0},
    };
    run_on_demo_data([&](fake_clock&) {
        testing::script_world scripts(the_game());
        inventory& carried = holding({});
        for (const move_case& c : cases) {
            SCOPED_TRACE(c.from);
            BuyMenu menu(carried, std::vector<std::string>(40, "HERB"));
            ASSERT_EQ(menu.rows(), 3);
            ASSERT_EQ(menu.window_height(), 136);
            menu.select(c.from);
            screen_script script;
            for (const auto& keys : c.keys) {
                script.then([] { return at_rest(1); }, [keys] { press_together(keys, true); });
                script.then([] { return true; }, [keys] { press_together(keys, false); });
            }
            script.tap([] { return at_rest(1); }, sdl::key_escape);
            run_item_menu(menu);
            EXPECT_EQ(menu.selection(), c.to);
            EXPECT_TRUE(script.done());
        }
    });
}

// A buy list of 100,000 cells: the window holds the rows that fit the canvas, and moving the
// selection scrolls them so that it stays in sight, drawing only those rows.
TEST(ItemMenu, ALongBuyListScrollsWithTheSelection) {
    run_on_demo_data([&](fake_clock&) {
        testing::script_world scripts(the_game());
        inventory& carried = holding({});
        BuyMenu menu(carried, std::vector<std::string>(100'000, "HERB"));
        EXPECT_EQ(menu.rows(), 6250);
        EXPECT_EQ(menu.rows_shown(), BaseInventoryMenu::most_rows_shown);
        EXPECT_LE(menu.window_height() + 16, 480) << "the window does not fit the canvas";
        EXPECT_EQ(menu.first_row_shown(), 0);
        screen_script script;
        // Up from the top row goes to the last row, which comes into sight.
        script.tap([] { return at_rest(1); }, sdl::key_up);
        script.tap([] { return at_rest(1); }, sdl::key_escape);
        run_item_menu(menu);
        EXPECT_TRUE(script.done());
        EXPECT_EQ(menu.selection(), 16 * 6249);
        EXPECT_EQ(menu.first_row_shown(), 6250 - BaseInventoryMenu::most_rows_shown);
        // Down from the last row wraps to the first, and the view with it.
        menu.select(5);
        EXPECT_EQ(menu.first_row_shown(), 0);
    });
}

TEST(ItemMenu, AnEmptyInventoryShowsOneRowAndTheInventoryActionClosesIt) {
    run_on_demo_data([](fake_clock&) {
        inventory& carried = holding({});
        InventoryMenu menu(carried);
        EXPECT_EQ(menu.rows(), 1);
        EXPECT_EQ(menu.window_height(), 72);
        screen_script script;
        script.tap([] { return at_rest(1); }, confirm_key);  // nothing listed: nothing happens
        script.tap([] { return at_rest(1); }, tab_key);
        run_item_menu(menu);
        EXPECT_TRUE(script.done());
        EXPECT_TRUE(interaction_stack().empty());
    });
}

// A used-up item leaves the grid and the selection moves on to the next; an item put on stays,
// worn; a use that answers true closes the menu.
TEST(ItemMenu, ConfirmUsesPutsOnAndClosesOnlyWhenTheUseSaysSo) {
    run_on_demo_data([](fake_clock&) {
        testing::script_world scripts(the_game());
        inventory& carried = holding({{"SCROLL", 1}, {"HERB", 2}, {"AMULET", 1}, {"ELIXIR", 1}});
        InventoryMenu menu(carried);
        std::vector<std::vector<std::int32_t>> seen;  // the cells after each confirm
        const auto note = [&] { seen.push_back(menu.cells()); };
        screen_script script;
        script.tap([] { return at_rest(1); }, confirm_key);  // the scroll, used up
        script.then([] { return true; }, note);
        script.tap([] { return at_rest(1); }, confirm_key);  // the herb, kept
        script.then([] { return true; }, note);
        script.tap([] { return at_rest(1); }, sdl::key_right);
        script.tap([] { return at_rest(1); }, confirm_key);  // the amulet, put on
        script.then([] { return true; }, note);
        script.tap([] { return at_rest(1); }, sdl::key_right);
        script.tap([] { return at_rest(1); }, confirm_key);  // the elixir closes the menu
        run_item_menu(menu);
        EXPECT_TRUE(script.done());
        const std::vector<std::int32_t> left = {id("HERB"), id("AMULET"), id("ELIXIR")};
        EXPECT_EQ(seen, (std::vector<std::vector<std::int32_t>>{left, left, left}));
        EXPECT_EQ(carried.count(id("SCROLL")), 0);
        EXPECT_EQ(carried.count(id("HERB")), 2);
        EXPECT_TRUE(carried.equipped(id("AMULET")));
        EXPECT_EQ(menu.selection(), 2);
    });
}

TEST(ItemMenu, TheFreeItemMenuGivesOneMoreAndPutsOnWhatFits) {
    run_on_demo_data([](fake_clock&) {
        testing::script_world scripts(the_game());
        inventory& carried = holding({{"GOLD_COIN", 998}});
        FreeItemCheatMenu menu(carried);
        EXPECT_EQ(menu.cells().size(), static_cast<std::size_t>(menu_table().size()));
        screen_script script;
        for (int i = 0; i < 2; ++i)
            script.tap([] { return at_rest(1); }, confirm_key);
        for (int i = 0; i < 3; ++i)
            script.tap([] { return at_rest(1); }, sdl::key_right);
        script.tap([] { return at_rest(1); }, confirm_key);
        script.tap([] { return at_rest(1); }, sdl::key_escape);
        run_free_item_cheat_menu(carried);
        EXPECT_TRUE(script.done());
        EXPECT_EQ(carried.count(id("GOLD_COIN")), 999);
        EXPECT_EQ(carried.count(id("AMULET")), 1);
        EXPECT_TRUE(carried.equipped(id("AMULET")));
    });
}

// The purchase of a second ring of a kind is refused with a word why; the first is bought.
TEST(ShopMenus, ASecondRingIsExplainedNotSold) {
    run_on_demo_data([](fake_clock&) {
        testing::script_world scripts(the_game());
        inventory& carried = holding({{"GOLD_COIN", 50}});
        screen_script script;
        script.tap([] { return at_rest(1); }, confirm_key);
        script.tap([] { return at_rest(1); }, confirm_key);
        script.tap([] { return at_rest(2); }, sdl::key_escape);
        script.tap([] { return at_rest(1); }, sdl::key_escape);
        run_buy_menu(carried, {"RING_A"});
        EXPECT_TRUE(script.done());
        EXPECT_TRUE(script.saw_fixed_window());
        EXPECT_EQ(carried.count(id("RING_A")), 1);
        EXPECT_EQ(carried.count(id("GOLD_COIN")), 40);
    });
}

TEST(ShopMenus, AnUnknownNameOpensNoBuyMenu) {
    run_on_demo_data([](fake_clock&) {
        inventory& carried = holding({{"GOLD_COIN", 50}});
        EXPECT_THROW(run_buy_menu(carried, {"HERB", "NOTHING"}), std::runtime_error);
        EXPECT_TRUE(interaction_stack().empty());
    });
}

// Escape pressed and let go within the poll that reads it closes each item menu, as a longer
// press does (under load a poll reads both at once); each menu is left open otherwise, and Tab
// closes it ten steps on.
TEST(ItemMenu, APressOfEscapeLetGoWithinOnePollClosesTheMenu) {
    run_on_demo_data([](fake_clock&) {
        testing::script_world scripts(the_game());
        const struct {
            const char* name;
            std::function<void(inventory&)> run;
        } menus[] = {
            {"the inventory", [](inventory& carried) { run_inventory_menu(carried); }},
            {"the buy menu", [](inventory& carried) { run_buy_menu(carried, {"RING_A"}); }},
            {"the sell menu", [](inventory& carried) { run_sell_menu(carried); }},
        };
        for (const auto& m : menus) {
            inventory& carried = holding({{"GOLD_COIN", 50}, {"AMULET", 1}});
            bool stayed_open = false;
            int steps_at_rest = 0;
            screen_script script;
            script.then([] { return at_rest(1); },
                        [] {
                            press_together({sdl::key_escape}, true);
                            press_together({sdl::key_escape}, false);
                        });
            script.then([&] { return at_rest(1) && ++steps_at_rest == 10; },
                        [&] {
                            stayed_open = true;
                            press_together({tab_key}, true);
                        });
            m.run(carried);
            EXPECT_FALSE(stayed_open) << m.name << " did not take the press";
            EXPECT_TRUE(interaction_stack().empty());
            press_together({tab_key}, false);
            poll_input(nullptr, false);
        }
    });
}

// Only what has a price is offered; a sold-out cell stays in place, empty, and the selection
// stays on it.
TEST(ShopMenus, TheSellMenuKeepsASoldOutCell) {
    run_on_demo_data([](fake_clock&) {
        testing::script_world scripts(the_game());
        EXPECT_FALSE(run_sell_menu(holding({{"HERB", 3}})));
        EXPECT_TRUE(interaction_stack().empty());

        inventory& carried = holding({{"HERB", 3}, {"AMULET", 1}, {"RING_A", 2}});
        SellMenu menu(carried);
        EXPECT_EQ(menu.cells(), (std::vector<std::int32_t>{id("AMULET"), id("RING_A")}));
        screen_script script;
        for (int i = 0; i < 3; ++i)
            script.tap([] { return at_rest(1); }, confirm_key);
        script.tap([] { return at_rest(1); }, sdl::key_escape);
        run_item_menu(menu);
        EXPECT_TRUE(script.done());
        EXPECT_EQ(menu.cells(), (std::vector<std::int32_t>{id("AMULET"), id("RING_A")}));
        EXPECT_EQ(menu.selection(), 0);
        EXPECT_EQ(carried.count(id("AMULET")), 0);
        EXPECT_EQ(carried.count(id("GOLD_COIN")), 20);
    });
}

// The last sale leaves the sell menu open, as every sale does: the amulet and then the ring sold,
// it stands open ten steps on, empty, with the selection on the ring's cell; Escape closes it.
TEST(ShopMenus, TheSellMenuStaysOpenAfterTheLastSale) {
    run_on_demo_data([](fake_clock&) {
        testing::script_world scripts(the_game());
        inventory& carried = holding({{"HERB", 3}, {"AMULET", 1}, {"RING_A", 1}});
        SellMenu menu(carried);
        bool open_after_the_last_sale = false;
        int steps_at_rest = 0;
        screen_script script;
        script.tap([] { return at_rest(1); }, confirm_key);
        script.tap([] { return at_rest(1); }, sdl::key_right);
        script.tap([] { return at_rest(1); }, confirm_key);
        script.then([&] { return at_rest(1) && ++steps_at_rest == 10; },
                    [&] { open_after_the_last_sale = true; });
        script.tap([] { return at_rest(1); }, sdl::key_escape);
        run_item_menu(menu);
        EXPECT_TRUE(script.done());
        EXPECT_TRUE(open_after_the_last_sale) << "the sell menu closed after the last sale";
        EXPECT_EQ(menu.cells(), (std::vector<std::int32_t>{id("AMULET"), id("RING_A")}));
        EXPECT_EQ(menu.selection(), 1);
        EXPECT_EQ(carried.count(id("RING_A")), 0);
        EXPECT_EQ(carried.count(id("GOLD_COIN")), 25);
    });
}

// The top screen is a pull-down on its way in.
bool menu_sliding_in() {
    const auto* pulldown = dynamic_cast<const PulldownInteractionImpl*>(interaction_stack().back());
    return pulldown && pulldown->current_phase() == PulldownInteractionImpl::phase::sliding_in;
}

// Confirm in an item menu buys, sells, uses up or gives the selected item: a Z typed as the menu
// slides in does nothing in any of them, ten steps after it stands still; a Z typed then acts.
TEST(ItemMenu, AConfirmationTypedAheadActsOnNothing) {
    const struct {
        const char* name;
        std::function<inventory&()> held;
        std::function<void(inventory&)> run;
        const char* counted;
        std::int32_t after;
    } menus[] = {
        {"the buy menu",
         []() -> inventory& {
             return holding({{"GOLD_COIN", 50}});
         },
         [](inventory& carried) { run_buy_menu(carried, {"AMULET"}); }, "AMULET", 1},
        {"the sell menu",
         []() -> inventory& {
             return holding({{"AMULET", 1}});
         },
         [](inventory& carried) { run_sell_menu(carried); }, "AMULET", 0},
        {"the inventory",
         []() -> inventory& {
             return holding({{"SCROLL", 1}});
         },
         [](inventory& carried) { run_inventory_menu(carried); }, "SCROLL", 0},
        {"the free-item menu",
         []() -> inventory& {
             return holding({{"GOLD_COIN", 50}});
         },
         [](inventory& carried) { run_free_item_cheat_menu(carried); }, "GOLD_COIN", 51},
    };
    run_on_demo_data([&](fake_clock&) {
        testing::script_world scripts(the_game());
        for (const auto& m : menus) {
            SCOPED_TRACE(m.name);
            inventory& carried = m.held();
            const std::int32_t before = carried.count(id(m.counted));
            std::int32_t after_typed_ahead = -1;
            int steps_at_rest = 0;
            screen_script script;
            script.tap(menu_sliding_in, confirm_key);
            script.then([&] { return at_rest(1) && ++steps_at_rest == 10; },
                        [&] { after_typed_ahead = carried.count(id(m.counted)); });
            script.tap([] { return at_rest(1); }, confirm_key);
            script.tap([] { return at_rest(1); }, sdl::key_escape);
            m.run(carried);
            EXPECT_TRUE(script.done());
            EXPECT_EQ(after_typed_ahead, before) << "a Z typed as the menu slid in was taken";
            EXPECT_EQ(carried.count(id(m.counted)), m.after)
                << "a Z made once the menu was shown did not act once";
            EXPECT_TRUE(interaction_stack().empty());
        }
    });
}

}  // namespace
}  // namespace tarvine::corvel
