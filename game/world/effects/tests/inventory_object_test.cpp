#include "game/world/effects/inventory_object.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "game/items/inventory.hpp"
#include "game/items/item_table.hpp"
#include "game/ui/tests/demo_data.hpp"
#include "game/world/entities/game.hpp"
#include "game/world/tests/box_entity.hpp"
#include "game/world/tests/cell_level.hpp"
#include "game/world/tests/script_world.hpp"

namespace tarvine::corvel {
namespace {

using item_ref = boost::intrusive_ptr<InventoryObject>;

// The demo items are 32 × 32 pixels, so an item at pixel (x, y) covers x - 16 to x + 16.
item_ref coins(std::int32_t x, std::int32_t y, std::int32_t count, std::int32_t dx, std::int32_t dy,
               std::int32_t flag_id = -1) {
    return new InventoryObject(x, y, flag_id, "GOLD_COIN", count, dx, dy);
}

class ItemInWorld : public ::testing::Test {
protected:
    void SetUp() override {
        testing::mount_demo_data();
        the_game().get_inventory() = inventory();
    }
    void TearDown() override {
        the_game().end_game();
        the_game().get_inventory() = inventory();
    }
};

// Its vertical speed after each tick.
std::vector<std::int32_t> speeds(InventoryObject& item, int ticks) {
    std::vector<std::int32_t> dy;
    for (int tick = 0; tick < ticks; ++tick) {
        item.update();
        dy.push_back(item.dy());
    }
    return dy;
}

TEST_F(ItemInWorld, FallsBouncesAtHalfItsSpeedAndComesToRest) {
    // The floor's top at pixel 320.
    std::vector<std::string> rows(10, std::string(16, '.'));
    rows.emplace_back(16, '#');
    testing::enter_cell_level(rows);
    const item_ref pile = coins(64, 16, 5, 4, 0);
    const std::vector<std::int32_t> dy = speeds(*pile, 250);
    // Each tick one faster until it lands.
    EXPECT_EQ(std::vector<std::int32_t>(dy.begin(), dy.begin() + 4),
              (std::vector<std::int32_t>{1, 2, 3, 4}));
    // Every landing turns the speed it came down at into half of it upwards.
    std::vector<std::int32_t> bounces;
    for (std::size_t i = 1; i < dy.size(); ++i)
        if (dy[i] < 0 && dy[i - 1] > 0) {
            bounces.push_back(dy[i]);
            EXPECT_EQ(dy[i], -((dy[i - 1] + 1) / 2)) << "tick " << i;
        }
    ASSERT_GE(bounces.size(), 3u);
    // At rest on the floor, the low bounces having ended its slide.
    EXPECT_EQ(pile->bottom(), 320);
    EXPECT_EQ(pile->dx(), 0);
    EXPECT_EQ(pile->dy(), 0);
}

TEST_F(ItemInWorld, MovesAsItsSpeedsAndTheWallsAllow) {
    struct motion_case {
        const char* what;
        std::vector<std::string> rows;
        std::int32_t x, y, dx, dy;
        int ticks;
        std::int32_t expected_dx, expected_dy;
        std::int32_t moved_x, moved_y;  // in 1/8 pixel
    };
    const motion_case cases[] = {
        // dy becomes 1, the fall is blocked, and the bounce of 0 stops the slide.
        {"on the floor it stays", {"....", "####"}, 48, 16, 6, 0, 1, 0, 0, 12, 0},
        {"the fall speed grows no more from 64", std::vector<std::string>(40, "...."), 48, 16, 0,
         70, 2, 0, 70, 0, 2 * 140},
        {"gravity adds one up to 64", std::vector<std::string>(40, "...."), 48, 16, 0, 62, 3, 0, 64,
         0, 2 * (63 + 64 + 64)},
        {"a ceiling stops the climb",
         {"####", "....", "....", "####"},
         48,
         48,
         0,
         -20,
         1,
         0,
         0,
         0,
         0},
        {"a wall stops the slide, not the fall",
         {"...#", "...#", "...#", "...#", "...#"},
         80,
         16,
         9,
         0,
         1,
         0,
         1,
         0,
         2},
    };
    for (const motion_case& c : cases) {
        SCOPED_TRACE(c.what);
        testing::enter_cell_level(c.rows);
        const item_ref pile = coins(c.x, c.y, 1, c.dx, c.dy);
        for (int tick = 0; tick < c.ticks; ++tick)
            pile->update();
        EXPECT_EQ(pile->dx(), c.expected_dx);
        EXPECT_EQ(pile->dy(), c.expected_dy);
        EXPECT_EQ(pile->x() - 8 * c.x, c.moved_x);
        EXPECT_EQ(pile->y() - 8 * c.y, c.moved_y);
    }
}

TEST_F(ItemInWorld, TouchingTheHeroineGivesHerTheItemsOnceAndPutsOnWhatFits) {
    testing::enter_cell_level({"........", "........", "########"});
    game& state = the_game();
    inventory& carried = state.get_inventory();
    carried.add(item_index("RING_ICE"), 1);
    carried.equip(item_index("RING_ICE"));
    state.set_player(new testing::box_entity(100, 48));
    // A ring she already has, lying beside her and tied to level flag 40.
    const item_ref ring = new InventoryObject(80, 48, 40, "RING_FIRE", 3, 0, 0);
    const item_ref far = coins(200, 48, 25, 0, 0);
    state.add_object(ring);
    ring->update();
    far->update();
    EXPECT_FALSE(ring->active());
    EXPECT_TRUE(far->active());
    EXPECT_EQ(carried.count(item_index("RING_FIRE")), 3);
    // The second ring slot was free.
    EXPECT_TRUE(carried.equipped(item_index("RING_FIRE")));
    // Its flag stays set: the cell that made it will not make it again.
    EXPECT_TRUE(state.test_flag(40));
    state.erase_inactive_objects();
    EXPECT_TRUE(state.objects().empty());
}

TEST_F(ItemInWorld, WithoutAHeroineNothingIsPickedUp) {
    testing::enter_cell_level({"........", "........", "########"});
    const item_ref pile = coins(80, 48, 25, 0, 0);
    pile->update();
    EXPECT_TRUE(pile->active());
    EXPECT_EQ(the_game().get_inventory().count(item_index("GOLD_COIN")), 0);
}

TEST_F(ItemInWorld, TheScriptsPlaceItemsAndUnknownNamesAreRefused) {
    testing::enter_cell_level({"........", "........", "########"});
    testing::script_world scripts(the_game());
    const object_ref made = scripts.create_item(80, 40, 12, "MANA_POTION", 2, 1, -5);
    const auto* item = dynamic_cast<const InventoryObject*>(made.get());
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->item(), item_index("MANA_POTION"));
    EXPECT_EQ(item->count(), 2);
    EXPECT_EQ(item->dx(), 1);
    EXPECT_EQ(item->dy(), -5);
    EXPECT_EQ(item->width(), 32);
    EXPECT_EQ(item->z(), 8);
    EXPECT_TRUE(the_game().test_flag(12));
    EXPECT_THROW(scripts.create_item(80, 40, -1, "gold_coin", 1, 0, 0), std::runtime_error);
}

}  // namespace
}  // namespace tarvine::corvel
