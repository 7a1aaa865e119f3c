// The scripts' built-ins that put the objects of an overland map into the world.

#include "game/world/entities/world_services.hpp"
#include "game/world/overland/overland_vehicles.hpp"
#include "game/world/overland/transfer_point.hpp"

namespace tarvine::corvel {

// Like the two built-ins below, this builds the object and returns a counted reference to it;
// adding it to the game's objects is a separate step that is not done here.
object_ref world_services::create_transfer_point(std::int32_t x, std::int32_t y,
                                                 std::int32_t flag_id,
                                                 const std::vector<level_entry>& destinations,
                                                 bool flying) {
    // Room is asked for before `new`, so if this call throws, no object has been built yet.
    game_.make_entity_room("A transfer point");
    return new transfer_point(x, y, flag_id, destinations, flying);
}

object_ref world_services::create_boat(std::int32_t x, std::int32_t y) {
    game_.make_entity_room("A boat");
    return new boat(x, y);
}

object_ref world_services::create_dragon(std::int32_t x, std::int32_t y) {
    game_.make_entity_room("A dragon");
    return new dragon(x, y);
}

}  // namespace tarvine::corvel
