/*
 * Draws the equipped spell's picture, then the collar's mark over it; the two checks are
 * independent, so the mark shows without a spell too.
 */
#include "game/world/play/spell_icon.hpp"

#include <algorithm>

#include "game/gfx/appearance.hpp"
#include "game/items/inventory.hpp"

namespace tarvine::corvel {

namespace {

constexpr const char* collar_name = "COLLAR_SPELL_SUPPRESSION";

// A data set without the collar never has it worn.
bool wears_collar(const inventory& items) {
    const auto& table = items.table().items();
    const auto found = std::find_if(table.begin(), table.end(),
                                    [](const item_record& r) { return r.name == collar_name; });
    // The record's position in the table is its item index.
    return found != table.end() && items.equipped(static_cast<std::int32_t>(found - table.begin()));
}

}  // namespace

void draw_spell_icon(const inventory& items, std::int32_t x, std::int32_t y, std::int32_t frame) {
    const std::int32_t spell = items.equipped_index(equip_position::spell);
    if (spell >= 0)
        draw_item(x, y, spell, frame);
    if (wears_collar(items)) {
        // Made at the first draw that needs it; if that throws, the next one tries again.
        static const appearance mark("misc16x16", 5, 0);
        mark.draw(x, y, 0, 0, 255);
    }
}

}  // namespace tarvine::corvel
