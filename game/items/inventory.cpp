#include "game/items/inventory.hpp"

#include <algorithm>
#include <exception>
#include <string>

#include "game/script/generic_execution_context.hpp"
#include "game/script/serialization/deserializer.hpp"
#include "game/script/serialization/serializer.hpp"
#include "tarvine/core/log.hpp"

namespace tarvine::corvel {
namespace {

// Counts stay within 0 to max_count whatever is added or loaded: a negative count would count
// as carried, and a shop would buy it back for ever.
std::int32_t bounded_count(std::int64_t count) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(count, 0, inventory::max_count));
}

}  // namespace

inventory::inventory() : inventory(get_item_data()) {}

inventory::inventory(const item_data& table)
    : table_(&table), slots_(static_cast<std::size_t>(table.size())) {}

value inventory::run_handler(std::int32_t item, const char* event,
                             const std::optional<script_function>& handler) const {
    if (!handler)
        return value();
    GenericExecutionContext context(nullptr, value(0));
    try {
        return handler->run(context, {});
    } catch (const std::exception& e) {
        context.log_error(
            format_string("item '%s' event '%s'", log_quote((*table_)[item].name), event), e);
        return value();
    }
}

std::int32_t inventory::add(std::int32_t item, std::int32_t n) {
    inventory_slot& slot = slots_[at(item)];
    if (std::int64_t{slot.count} + n <= 0 && slot.equipped)
        unequip(item);  // its handler may change the count, which is read after it
    slot.count = bounded_count(std::int64_t{slot.count} + n);
    log_message(1, "Carrying %s %s", (*table_)[item].name, slot.count);
    return slot.count;
}

std::string inventory::summary() const {
    std::string text;
    for (std::size_t i = 0; i < slots_.size(); ++i) {
        if (slots_[i].count == 0)
            continue;
        if (!text.empty())
            text += ", ";
        text +=
            (*table_)[static_cast<std::int32_t>(i)].name + ' ' + std::to_string(slots_[i].count);
    }
    return text.empty() ? "nothing" : text;
}

void inventory::unequip(std::int32_t item) {
    if (second_ring_ == item)
        second_ring_ = -1;
    slots_[at(item)].equipped = false;
    run_handler(item, "unequip", (*table_)[item].on_unequip);
}

void inventory::equip(std::int32_t item) {
    const equip_position position = position_of(item);
    const std::int32_t occupant = equipped_index(position);
    if (occupant >= 0) {
        if (position == equip_position::ring) {
            if (second_ring_ >= 0)
                unequip(second_ring_);
            second_ring_ = occupant;  // stays worn
        } else {
            unequip(occupant);
        }
    }
    slots_[at(item)].equipped = true;
    run_handler(item, "equip", (*table_)[item].on_equip);
}

bool inventory::use(std::int32_t item) {
    const item_record& record = (*table_)[item];
    if (record.on_use)
        return static_cast<bool>(run_handler(item, "use", record.on_use));
    if (record.equip_pos == equip_position::none)
        return false;
    if (!equipped(item))
        equip(item);
    else if (record.equip_pos != equip_position::spell)
        unequip(item);  // a spell is changed by wearing another, never taken off
    return false;
}

void inventory::auto_equip(std::int32_t item) {
    const equip_position position = position_of(item);
    // Putting a worn first ring on again would move it to the second slot.
    if (position == equip_position::none || equipped(item))
        return;
    if (equipped_index(position) < 0 || (position == equip_position::ring && second_ring_ < 0))
        equip(item);
}

std::int32_t inventory::equipped_index(equip_position position) const {
    if (position == equip_position::second_ring)
        return second_ring_;
    // Nothing occupies "not equippable": items a script puts on without a position are worn
    // side by side.
    if (position == equip_position::none)
        return -1;
    for (std::int32_t i = 0; i < table_->size(); ++i)
        if (slots_[at(i)].equipped && i != second_ring_ && position_of(i) == position)
            return i;
    return -1;
}

const std::string& inventory::equipped_at(equip_position position) const {
    static const std::string nothing;
    const std::int32_t item = equipped_index(position);
    return item < 0 ? nothing : (*table_)[item].name;
}

serializer& inventory::serialize(serializer& out) const {
    const auto held = std::count_if(slots_.begin(), slots_.end(),
                                    [](const inventory_slot& s) { return s.count != 0; });
    out.write_int(static_cast<std::int32_t>(held));
    for (std::int32_t i = 0; i < table_->size(); ++i) {
        const inventory_slot& slot = slots_[at(i)];
        if (slot.count != 0)
            out.write_string((*table_)[i].name).write_int(slot.count).write_bool(slot.equipped);
    }
    // A ring worn with none carried is not written as worn, so it is not written as the second
    // ring either: loaded, it would not be worn.
    const bool ring_written = second_ring_ >= 0 && slots_[at(second_ring_)].count != 0;
    return out.write_string(ring_written ? (*table_)[second_ring_].name : "");
}

deserializer& inventory::deserialize(deserializer& in) {
    std::fill(slots_.begin(), slots_.end(), inventory_slot{});
    second_ring_ = -1;
    std::int32_t held = 0;
    in.read_int(held);
    for (std::int32_t k = 0; k < held; ++k) {
        std::string name;
        in.read_string(name);
        inventory_slot& slot = slots_[at(table_->index_of(name))];
        // The game carries 0 to max_count of each; below, a shop would buy it back for ever.
        in.read_int_within(slot.count, 0, max_count, "saved item count out of range");
        in.read_bool(slot.equipped);
    }
    std::string ring;
    in.read_string(ring);
    if (!ring.empty()) {
        const std::int32_t item = table_->index_of(ring);
        // Only a worn ring may sit there. A ring worn with none carried is not saved as worn;
        // left in the slot, it would show as worn there, and the next ring put on would run its
        // "unequip" handler although it was never put on.
        if (equipped(item) && position_of(item) == equip_position::ring)
            second_ring_ = item;
    }
    return in;
}

}  // namespace tarvine::corvel
