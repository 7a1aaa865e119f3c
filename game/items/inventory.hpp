#pragma once

// What the heroine carries and wears: a count and a worn flag for every item of the item table,
// and which ring she wears as her second ring. Holds the rules for receiving, losing, putting
// on, taking off and using items, and runs the items' "use", "equip" and "unequip" handlers;
// a handler's script error reaches the caller, with the changes made before it kept.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "game/items/item_table.hpp"
#include "game/script/value.hpp"

namespace tarvine::corvel {

class deserializer;
class serializer;

struct inventory_slot {
    std::int32_t count = 0;  // 0 to max_count
    bool equipped = false;   // worn, whether or not any is carried
};

class inventory {
public:
    static constexpr std::int32_t max_count = 999;

    // Empty, over the game's item table (loaded here when it is not yet).
    inventory();
    // Empty, over `table`, which must outlive the inventory.
    explicit inventory(const item_data& table);

    // Item indices below are those of the table; an index outside it is the caller's error.
    const inventory_slot& slot(std::int32_t item) const { return slots_[at(item)]; }
    std::int32_t count(std::int32_t item) const { return slot(item).count; }
    bool equipped(std::int32_t item) const { return slot(item).equipped; }
    // The ring in the second ring slot, or -1.
    std::int32_t second_ring() const noexcept { return second_ring_; }
    const item_data& table() const noexcept { return *table_; }

    // Adds n (negative takes away) within 0 to max_count; taking away the last of a worn item
    // takes it off first. The new count.
    std::int32_t add(std::int32_t item, std::int32_t n);
    void unequip(std::int32_t item);
    // Takes off what the item's position holds (a ring moves the first ring to the second slot
    // instead, taking off the ring there), then puts the item on. The count is not looked at.
    void equip(std::int32_t item);
    // Runs the "use" handler, or else puts the item on or takes it off (a worn spell stays on).
    // True when the handler's result asks the menu that used the item to close.
    bool use(std::int32_t item);
    // Puts a newly received item on when its position is free (for a ring, while a ring slot is).
    void auto_equip(std::int32_t item);

    // The worn item at `position` (equip_position::second_ring: the second ring slot): its name,
    // or an empty name; its index, or -1.
    const std::string& equipped_at(equip_position position) const;
    std::int32_t equipped_index(equip_position position) const;

    // What is carried, for the log: "NAME COUNT" in table order joined by ", ", or "nothing".
    std::string summary() const;

    // The saved form, in the game's object stream: the items carried with their counts and
    // flags, by name, then the second ring's name. An item worn but not carried is not kept.
    serializer& serialize(serializer& out) const;
    // Replaces everything; runs no handler. A name not in the table raises "Illegal item name",
    // with the items read before it kept.
    deserializer& deserialize(deserializer& in);

private:
    std::size_t at(std::int32_t item) const { return static_cast<std::size_t>(item); }
    equip_position position_of(std::int32_t item) const { return (*table_)[item].equip_pos; }
    // The handler's result, or 0 when the item has none or its script fails; a failure is
    // logged with the item and the event, and the game goes on.
    value run_handler(std::int32_t item, const char* event,
                      const std::optional<script_function>& handler) const;

    const item_data* table_;
    std::vector<inventory_slot> slots_;
    std::int32_t second_ring_ = -1;
};

}  // namespace tarvine::corvel
