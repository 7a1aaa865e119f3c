/*
 * Checks an inventory over a table of made-up items: its counts, what is worn where, what using an
 * item does, and its saved form. The items' script handlers write to the overlay, and the game
 * object in each test records those calls, so comparing the recorded list shows which handlers ran
 * and in which order. Lists are cleared after the setup steps, so that only the calls of the step
 * under test remain. Saved forms come either from an inventory or from a helper that writes the
 * same layout by hand, which allows values an inventory would refuse to hold. The last test runs
 * handlers that act back on the inventory through the game.
 */
#include "game/items/inventory.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "game/script/serialization/deserializer.hpp"
#include "game/script/serialization/serializer.hpp"
#include "game/script/tests/recording_game.hpp"
#include "game/ui/tests/demo_data.hpp"
#include "tarvine/testing/log_capture.hpp"

namespace tarvine::corvel {
namespace {

struct fixture_item {
    const char* name;
    const char* equip_pos;  // empty: none
};

// Items of each kind; the worn ones tell the game when they are put on and taken off, so that
// a test sees which handlers ran and in what order.
const fixture_item fixture_items[] = {
    {"STONE", ""},      {"KEY", ""},          {"RING_A", "RING"},   {"RING_B", "RING"},
    {"RING_C", "RING"}, {"SPELL_A", "SPELL"}, {"SPELL_B", "SPELL"}, {"AMULET", "MEDALLION"},
    {"COLLAR", "NECK"},
};

// Builds the script source of the fixture table. RING_A, for example, becomes an item with value
// 1, an equip_pos line for RING, and two handlers that show "equip RING_A" and "unequip RING_A".
// The three items appended at the end have handlers of their own kinds and are not in
// fixture_items.
std::string fixture_text() {
    std::string text;
    for (const fixture_item& item : fixture_items) {
        text += "item " + std::string(item.name) + ":\n    value 1\n";
        // An empty position writes no property line at all, which leaves STONE and KEY at
        // equip_position::none.
        if (*item.equip_pos)
            text += "    equip_pos " + std::string(item.equip_pos) + "\n";
        // The events are std::string, not char pointers, because the + chains below need a string
        // operand to concatenate.
        for (const std::string event : {"equip", "unequip"})
            text += "    on " + event + ":\n        set_overlay_text(\"" + event + " " + item.name +
                    "\", 0)\n";
    }
    // Handlers whose result says whether the menu closes; "arg" is 0 in every handler.
    text +=
        "item POTION:\n    on use:\n        set_overlay_text(\"use POTION\", 0)\n"
        "        return arg + 1\n"
        "item DUD:\n    equip_pos SPELL\n    on use:\n        return arg\n"
        "item CURSED:\n    equip_pos NECK\n    on equip:\n        player_has(\"NOWHERE\")\n";
    return text;
}

// Parsed on the first call and shared from then on, so an index from id() fits every inventory the
// tests build over this table.
const item_data& fixture_table() {
    static const item_data table(fixture_text());
    return table;
}

// A misspelt name throws from index_of, so a typing error in a test fails loudly instead of
// testing some other item.
std::int32_t id(const char* name) {
    return fixture_table().index_of(name);
}

// The text the recording game keeps for a call: overlay("equip RING_A") gives
// "set_overlay_text(equip RING_A, 0)", without the quotes the script has around its string.
std::string overlay(const std::string& what) {
    return "set_overlay_text(" + what + ", 0)";
}

class InventoryTest : public ::testing::Test {
protected:
    // Declared before carried_, so it is constructed first and destroyed last. The inventory is
    // never handed this object; handlers reach it by themselves.
    testing::recording_game game_;
    inventory carried_{fixture_table()};

    // Puts the items on in the order given, then forgets the calls this caused. The order matters
    // for rings: the last one named ends in the first slot. Nothing is added, so an item worn this
    // way has a count of 0 unless the test adds it.
    void wear(std::initializer_list<const char*> names) {
        for (const char* name : names)
            carried_.equip(id(name));
        game_.calls.clear();
    }
    std::string first_ring() const { return carried_.equipped_at(equip_position::ring); }
    std::string second_ring() const { return carried_.equipped_at(equip_position::second_ring); }
};

TEST_F(InventoryTest, StartsEmptyOverTheWholeTable) {
    for (std::int32_t i = 0; i < fixture_table().size(); ++i) {
        EXPECT_EQ(carried_.count(i), 0);
        EXPECT_FALSE(carried_.equipped(i));
    }
    // An empty slot reads as index -1 or as the empty name, depending on the method asked.
    EXPECT_EQ(carried_.second_ring(), -1);
    EXPECT_EQ(carried_.equipped_at(equip_position::spell), "");
    EXPECT_EQ(carried_.equipped_index(equip_position::spell), -1);
}

TEST_F(InventoryTest, CountsStayWithinZeroTo999) {
    struct count_case {
        std::int32_t start;
        bool worn;
        std::int32_t added;
        std::int32_t expected;
        std::vector<std::string> calls;
    };
    // The sum is held between 0 and 999: 997 + 5 would be 1002 and becomes 999, 2 - 3 would be -1
    // and becomes 0. The row with INT_MAX needs care in the sum itself, since 999 + INT_MAX does
    // not fit in 32 bits.
    const count_case cases[] = {
        {997, false, 5, 999, {}},
        {0, false, 2000, 999, {}},
        {4, false, -1, 3, {}},
        // A negative count would count as carried_, be saved, and sell for ever.
        {2, false, -3, 0, {}},
        {0, false, INT_MIN, 0, {}},
        {999, false, INT_MAX, 999, {}},
        {2, true, -2, 0, {overlay("unequip AMULET")}},
        {2, true, -1, 1, {}},
    };
    for (const count_case& c : cases) {
        SCOPED_TRACE(std::to_string(c.start) + " + " + std::to_string(c.added));
        inventory fresh(fixture_table());
        fresh.add(id("AMULET"), c.start);
        if (c.worn)
            fresh.equip(id("AMULET"));
        // Drops the call from putting the amulet on, so the list compared below holds only what
        // add() caused.
        game_.calls.clear();
        // add() returns the new count after the limits are applied, not the amount really added.
        EXPECT_EQ(fresh.add(id("AMULET"), c.added), c.expected);
        EXPECT_EQ(fresh.count(id("AMULET")), c.expected);
        EXPECT_EQ(game_.calls, c.calls);
        // Reaching 0 takes a worn item off and runs its unequip handler; with one left, as in 2 -
        // 1, it stays on and no handler runs.
        EXPECT_EQ(fresh.equipped(id("AMULET")), c.worn && c.expected > 0);
    }
}

TEST_F(InventoryTest, ASecondRingMovesTheFirstAndAThirdTakesTheSecondOff) {
    carried_.equip(id("RING_A"));
    EXPECT_EQ(first_ring(), "RING_A");
    EXPECT_EQ(second_ring(), "");
    // The newest ring takes the first slot and pushes the older one to the second.
    carried_.equip(id("RING_B"));
    EXPECT_EQ(first_ring(), "RING_B");
    EXPECT_EQ(second_ring(), "RING_A");
    carried_.equip(id("RING_C"));
    EXPECT_EQ(first_ring(), "RING_C");
    EXPECT_EQ(second_ring(), "RING_B");
    EXPECT_FALSE(carried_.equipped(id("RING_A")));
    // RING_A comes off before RING_C's handler runs. RING_B's move between slots appears nowhere
    // in the list, because changing slots runs no handler.
    EXPECT_EQ(game_.calls,
              (std::vector<std::string>{overlay("equip RING_A"), overlay("equip RING_B"),
                                        overlay("unequip RING_A"), overlay("equip RING_C")}));
    // Taking the second ring off leaves the first where it is.
    carried_.unequip(id("RING_B"));
    EXPECT_EQ(carried_.second_ring(), -1);
    EXPECT_EQ(first_ring(), "RING_C");
}

TEST_F(InventoryTest, OneItemAtATimeInTheOtherPositions) {
    wear({"SPELL_A", "AMULET", "COLLAR"});
    carried_.equip(id("SPELL_B"));
    carried_.equip(id("COLLAR"));  // put on again: taken off first
    // The old item's unequip handler runs before the new one's equip handler. Putting COLLAR on
    // twice counts as a change too and runs both.
    EXPECT_EQ(game_.calls,
              (std::vector<std::string>{overlay("unequip SPELL_A"), overlay("equip SPELL_B"),
                                        overlay("unequip COLLAR"), overlay("equip COLLAR")}));
    EXPECT_EQ(carried_.equipped_at(equip_position::spell), "SPELL_B");
    EXPECT_EQ(carried_.equipped_at(equip_position::medallion), "AMULET");
    EXPECT_EQ(carried_.equipped_at(equip_position::neck), "COLLAR");
    EXPECT_FALSE(carried_.equipped(id("SPELL_A")));
}

// Nothing occupies "not equippable": a script may put on several such items.
TEST_F(InventoryTest, ItemsWithoutAPositionAreWornSideBySide) {
    carried_.equip(id("STONE"));
    carried_.equip(id("KEY"));
    EXPECT_TRUE(carried_.equipped(id("STONE")));
    EXPECT_TRUE(carried_.equipped(id("KEY")));
    // Asking for the occupant of "none" gives -1 even though two such items are worn.
    EXPECT_EQ(carried_.equipped_index(equip_position::none), -1);
}

TEST_F(InventoryTest, UseRunsTheHandlerOrPutsOnAndTakesOff) {
    struct use_case {
        std::vector<const char*> worn;
        const char* used;
        bool closes;
        bool worn_after;
        std::vector<std::string> calls;
    };
    // A use handler decides alone: POTION returns 0 + 1, so the menu closes, while DUD returns 0
    // and is not put on in spite of its SPELL position. Without a handler, use puts the item on or
    // takes it off, except that a worn spell stays on when used again. STONE has neither handler
    // nor position, so nothing happens. No row adds the item first, so use does not depend on its
    // count.
    const use_case cases[] = {
        {{}, "POTION", true, false, {overlay("use POTION")}},
        {{}, "DUD", false, false, {}},
        {{}, "STONE", false, false, {}},
        {{}, "AMULET", false, true, {overlay("equip AMULET")}},
        {{"AMULET"}, "AMULET", false, false, {overlay("unequip AMULET")}},
        {{"SPELL_A"}, "SPELL_A", false, true, {}},
        {{"SPELL_A"},
         "SPELL_B",
         false,
         true,
         {overlay("unequip SPELL_A"), overlay("equip SPELL_B")}},
    };
    for (const use_case& c : cases) {
        SCOPED_TRACE(c.used);
        inventory fresh(fixture_table());
        for (const char* name : c.worn)
            fresh.equip(id(name));
        game_.calls.clear();
        EXPECT_EQ(fresh.use(id(c.used)), c.closes);
        EXPECT_EQ(fresh.equipped(id(c.used)), c.worn_after);
        EXPECT_EQ(game_.calls, c.calls);
    }
}

TEST_F(InventoryTest, AutoEquipFillsOnlyAFreePosition) {
    struct auto_case {
        std::vector<const char*> worn;
        const char* received;
        std::string first_ring;
        std::string second_ring;
        bool worn_after;
    };
    // A ring is put on while either slot is free, so RING_B joins RING_A but RING_C is left off
    // once both are taken. Other positions have a single place: SPELL_B does not push SPELL_A out,
    // as equip would.
    const auto_case cases[] = {
        {{}, "AMULET", "", "", true},
        {{}, "STONE", "", "", false},
        {{"SPELL_A"}, "SPELL_B", "", "", false},
        {{}, "RING_A", "RING_A", "", true},
        {{"RING_A"}, "RING_B", "RING_B", "RING_A", true},
        {{"RING_A", "RING_B"}, "RING_C", "RING_B", "RING_A", false},
        // Already on: a first ring stays where it is.
        {{"RING_A"}, "RING_A", "RING_A", "", true},
    };
    for (const auto_case& c : cases) {
        SCOPED_TRACE(c.received);
        inventory fresh(fixture_table());
        for (const char* name : c.worn)
            fresh.equip(id(name));
        fresh.auto_equip(id(c.received));
        EXPECT_EQ(fresh.equipped(id(c.received)), c.worn_after);
        EXPECT_EQ(fresh.equipped_at(equip_position::ring), c.first_ring);
        EXPECT_EQ(fresh.equipped_at(equip_position::second_ring), c.second_ring);
    }
}

// A damaged item script costs a log line naming item and event, not the game.
TEST_F(InventoryTest, AHandlersErrorIsLoggedWithTheChangeKept) {
    // COLLAR holds the NECK position that CURSED will take, so the test also shows that the swap
    // is complete despite the error.
    wear({"COLLAR"});
    log_capture log;
    // The handler's error is caught inside equip and does not reach the caller.
    EXPECT_NO_THROW(carried_.equip(id("CURSED")));
    EXPECT_EQ(log.texts_from(4), std::vector<std::string>{"Exception in item 'CURSED' event "
                                                          "'equip': Illegal item name: 'NOWHERE'"});
    EXPECT_TRUE(carried_.equipped(id("CURSED")));
    EXPECT_FALSE(carried_.equipped(id("COLLAR")));
}

// What the saved form holds, read back into an inventory over the fixture table.
inventory loaded_from(const std::string& bytes) {
    deserializer in(bytes, "save");
    inventory loaded(fixture_table());
    // Errors from deserialize pass through to the caller, which is what the tests of bad saved
    // forms catch.
    loaded.deserialize(in);
    return loaded;
}

TEST_F(InventoryTest, TheSavedFormRoundTrips) {
    carried_.add(id("RING_A"), 3);
    carried_.add(id("RING_B"), 1);
    carried_.add(id("STONE"), 999);
    carried_.add(id("SPELL_A"), 1);
    // RING_B is put on last, so it is in the first slot and RING_A in the second; loading must
    // bring back that order, not just the fact that both are worn.
    wear({"RING_A", "RING_B", "SPELL_A", "COLLAR"});  // the collar is worn, none carried_
    serializer out("save");
    carried_.serialize(out);
    game_.calls.clear();
    const inventory loaded = loaded_from(out.bytes());
    EXPECT_EQ(game_.calls, std::vector<std::string>{});  // no handler runs on loading
    for (std::int32_t i = 0; i < fixture_table().size(); ++i) {
        SCOPED_TRACE(fixture_table()[i].name);
        EXPECT_EQ(loaded.count(i), carried_.count(i));
        // COLLAR is the item for which the two sides of the && differ: it is worn with a count of
        // 0, and being worn is kept only for items that are carried.
        EXPECT_EQ(loaded.equipped(i), carried_.equipped(i) && carried_.count(i) > 0);
    }
    EXPECT_EQ(loaded.equipped_at(equip_position::ring), "RING_B");
    EXPECT_EQ(loaded.equipped_at(equip_position::second_ring), "RING_A");
    EXPECT_FALSE(loaded.equipped(id("COLLAR")));
}

TEST_F(InventoryTest, LoadingAnUnknownItemRaisesTheIllegalItemName) {
    // LOST is appended after the fixture's items, and the check at the end relies on STONE being
    // read before the unknown name stops the loading.
    const item_data larger(fixture_text() + "item LOST:\n    value 1\n");
    inventory other(larger);
    other.add(larger.index_of("STONE"), 2);
    other.add(larger.index_of("LOST"), 1);
    serializer out("save");
    other.serialize(out);
    deserializer in(out.bytes(), "save");
    inventory loaded(fixture_table());
    try {
        loaded.deserialize(in);
        // Reached only if deserialize did not throw; without it the test would pass when no error
        // came.
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Illegal item name: 'LOST'");
    }
    EXPECT_EQ(loaded.count(id("STONE")), 2);  // what was read before stays
}

// A saved form written by hand: the items as (name, count, worn), then the second ring.
struct saved_item {
    const char* name;
    std::int32_t count;
    bool worn;
};

// Writes the number of items, then name, count and worn flag for each, then the second ring's
// name, empty for none. The order must match what inventory::deserialize reads, or the tests would
// fail on the layout and not on the value they are about.
std::string saved_form(const std::vector<saved_item>& items, const char* second_ring) {
    serializer out("save");
    out.write_int(static_cast<std::int32_t>(items.size()));
    for (const saved_item& item : items)
        out.write_string(item.name).write_int(item.count).write_bool(item.worn);
    out.write_string(second_ring);
    return out.bytes();
}

// The game carries 0 to 999 of an item, and reads back what it wrote; a count it cannot have
// written is refused rather than changed.
TEST_F(InventoryTest, LoadedCountsAreTheSavedOnesFrom0To999) {
    // The items are found by name, so they need not follow table order: KEY is written here before
    // STONE, which has the lower index. A count of 0 loads as well.
    const inventory loaded = loaded_from(
        saved_form({{"KEY", 999, false}, {"POTION", 7, false}, {"STONE", 0, false}}, ""));
    EXPECT_EQ(loaded.count(id("KEY")), 999);
    EXPECT_EQ(loaded.count(id("POTION")), 7);
    // Loading does not limit the value as add() does: 1000, one above the highest count, is an
    // error and does not turn into 999.
    for (const std::int32_t refused : {-4, 1000, std::numeric_limits<std::int32_t>::min()}) {
        SCOPED_TRACE(refused);
        try {
            loaded_from(saved_form({{"STONE", refused, false}}, ""));
            ADD_FAILURE() << "no error";
        } catch (const deserializer::error& e) {
            EXPECT_STREQ(e.what(), "saved item count out of range");
        }
    }
}

// Only a worn ring can be the second ring once loaded.
TEST_F(InventoryTest, ALoadedSecondRingMustBeAWornRing) {
    struct second_ring_case {
        std::vector<saved_item> items;
        const char* second;
        std::int32_t expected;
    };
    // Only the first row names a ring that is listed and worn. The others name one that is absent,
    // one that is not worn, a worn item that is no ring, and nothing. Each of these gives -1 and
    // no error.
    const second_ring_case cases[] = {
        {{{"RING_A", 1, true}, {"RING_B", 1, true}}, "RING_B", id("RING_B")},
        {{{"RING_A", 1, true}}, "RING_B", -1},
        {{{"RING_A", 1, true}, {"RING_B", 1, false}}, "RING_B", -1},
        {{{"RING_A", 1, true}, {"AMULET", 1, true}}, "AMULET", -1},
        {{{"RING_A", 1, true}}, "", -1},
    };
    for (const second_ring_case& c : cases) {
        SCOPED_TRACE(c.second);
        const inventory loaded = loaded_from(saved_form(c.items, c.second));
        EXPECT_EQ(loaded.second_ring(), c.expected);
        // RING_A keeps the first slot in each row, including the one where RING_B is accepted as
        // the second.
        EXPECT_EQ(loaded.equipped_at(equip_position::ring), "RING_A");
    }
}

// A worn ring with none carried_ is not saved; as the second ring it must not come back.
TEST_F(InventoryTest, ASecondRingWornWithNoneCarriedIsGoneAfterLoading) {
    carried_.add(id("RING_A"), 1);
    wear({"RING_B", "RING_A"});  // RING_B, with none carried_, moves to the second slot
    // Stops here if RING_B is not in the second slot, since the checks after loading would then
    // prove nothing.
    ASSERT_EQ(second_ring(), "RING_B");
    serializer out("save");
    carried_.serialize(out);
    inventory loaded = loaded_from(out.bytes());
    EXPECT_EQ(loaded.second_ring(), -1);
    // What was written is what loads: saved again, the same bytes.
    serializer again("save");
    loaded.serialize(again);
    EXPECT_EQ(again.bytes(), out.bytes());
    // RING_A moves to the free second slot and RING_C takes the first. Were RING_B still held as
    // the second ring, its unequip handler would show in the list as well.
    loaded.equip(id("RING_C"));
    EXPECT_EQ(game_.calls, std::vector<std::string>{overlay("equip RING_C")});
}

TEST_F(InventoryTest, ATruncatedSavedFormRaisesTheStreamsError) {
    std::string bytes = saved_form({{"STONE", 3, false}}, "");
    // Cuts the end off a valid form, so reading runs out of bytes before the form is complete.
    bytes.resize(bytes.size() - 3);
    try {
        loaded_from(bytes);
        ADD_FAILURE() << "no error";
    } catch (const deserializer::error& e) {
        // The stream's own message arrives unchanged; deserialize does not replace it with one of
        // its own.
        EXPECT_STREQ(e.what(), deserializer::past_end);
    }
}

// The running game's side of the item built-ins, over an inventory, as the game will serve them.
class game_over_inventory : public testing::recording_game {
public:
    // Keeps a reference, so the inventory must outlive this game; the test below declares the
    // inventory first for that reason.
    explicit game_over_inventory(inventory& carried) : carried_(carried) {}

    // Names are looked up in the inventory's own table, so the index handed to a script fits the
    // other calls here. An unknown name throws.
    std::int32_t item_index(const std::string& name) override {
        return carried_.table().index_of(name);
    }
    std::int32_t item_count(std::int32_t item) override { return carried_.count(item); }
    bool item_equipped(std::int32_t item) override { return carried_.equipped(item); }
    // Passes on the new count, already held within 0 and 999, not the amount asked for.
    std::int32_t add_item(std::int32_t item, std::int32_t n) override {
        return carried_.add(item, n);
    }
    void equip(std::int32_t item) override { carried_.equip(item); }
    void unequip(std::int32_t item) override { carried_.unequip(item); }
    void auto_equip(std::int32_t item) override { carried_.auto_equip(item); }

private:
    inventory& carried_;
};

// The demo items' handlers run against the game's own table.
TEST(InventoryOnDemoItems, HandlersTakeWhatIsUsedAndTellThePlayer) {
    // Has to come first, because the inventory and item_index below use the game's table, which is
    // read from this data.
    testing::mount_demo_data();
    inventory carried;
    game_over_inventory game(carried);
    const std::int32_t potion = item_index("HEALING_POTION");
    carried.add(potion, 3);
    EXPECT_TRUE(carried.use(potion));
    // One potion of the three is gone: the handler changed this very inventory, through the game,
    // while use() was still running.
    EXPECT_EQ(carried.count(potion), 2);
    EXPECT_EQ(game.vars["potions_drunk"], 1);
    const std::int32_t ring = item_index("RING_SPEED");
    carried.add(ring, 1);
    carried.auto_equip(ring);
    EXPECT_FALSE(carried.use(ring));  // taken off again
    const std::int32_t medallion = item_index("MEDALLION_WATER_BREATHING");
    // Put on without being added; equip does not ask for a count.
    carried.equip(medallion);
    EXPECT_EQ(game.vars["water_breathing"], 1);
    // One line for the potion, then one each for putting the ring on and taking it off. The
    // medallion adds none; its handler shows only in the variable.
    EXPECT_EQ(game.calls,
              (std::vector<std::string>{"set_overlay_text(You feel better., 100)",
                                        "set_overlay_text(You feel light on your feet., 100)",
                                        "set_overlay_text(Your feet feel heavy again., 100)"}));
    EXPECT_EQ(carried.equipped_at(equip_position::medallion), "MEDALLION_WATER_BREATHING");
}

}  // namespace
}  // namespace tarvine::corvel
