/*
 * Passes item requests on to the game's one inventory, where items go by table index, and builds
 * items lying in the world, which are asked for by name.
 */
#include "game/items/inventory.hpp"
#include "game/world/effects/inventory_object.hpp"
#include "game/world/entities/world_services.hpp"
#include "tarvine/core/format.hpp"
#include "tarvine/core/log.hpp"

namespace tarvine::corvel {

std::int32_t world_services::item_index(const std::string& name) {
    return game_.get_inventory().table().index_of(name);
}

std::int32_t world_services::item_count(std::int32_t item) {
    return game_.get_inventory().count(item);
}

bool world_services::item_equipped(std::int32_t item) {
    return game_.get_inventory().equipped(item);
}

std::int32_t world_services::add_item(std::int32_t item, std::int32_t n) {
    return game_.get_inventory().add(item, n);
}

void world_services::equip(std::int32_t item) {
    game_.get_inventory().equip(item);
}

void world_services::unequip(std::int32_t item) {
    game_.get_inventory().unequip(item);
}

void world_services::auto_equip(std::int32_t item) {
    game_.get_inventory().auto_equip(item);
}

// Room for the entity and for its flag is made before the object exists, so a refusal there leaves
// no half-made item behind. The name is looked up in the constructor, after both calls. The object
// is handed back without being added to the game here.
object_ref world_services::create_item(std::int32_t x, std::int32_t y, std::int32_t flag_id,
                                       const std::string& item, std::int32_t count, std::int32_t dx,
                                       std::int32_t dy) {
    game_.make_entity_room([&] { return format_string("Item '%s'", log_quote(item)); });
    game_.make_flag_room(flag_id);
    return new InventoryObject(x, y, flag_id, item, count, dx, dy);
}

}  // namespace tarvine::corvel
