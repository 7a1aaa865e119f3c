// The scripts' built-in that leaves a dead body in the world.

#include "game/world/effects/corpse.hpp"
#include "game/world/entities/world_services.hpp"
#include "tarvine/core/log.hpp"

namespace tarvine::corvel {

// Hands the corpse back to the caller without adding it to the game here.
object_ref world_services::create_corpse(std::int32_t x, std::int32_t y, std::int32_t flag_id,
                                         std::int32_t dx, std::int32_t dy,
                                         const std::string& tile_set, std::int32_t tile) {
    game_.make_entity_room("A corpse");
    game_.make_flag_room(flag_id);
    appearance picture(tile_set, tile, 0);
    // The result is dropped on purpose: a lookup that throws stops the call here, before a corpse
    // exists, whereas Corpse::size() would catch the error and use a fallback size.
    picture.get_tile();
    log_message(1, "Corpse left at (%s, %s)", x, y);
    return new Corpse(x, y, dx, dy, std::move(picture), flag_id);
}

}  // namespace tarvine::corvel
