#include "game/world/world_kinds.hpp"

#include "game/script/serialization/class_registry.hpp"
#include "game/world/bubble.hpp"
#include "game/world/cloud.hpp"
#include "game/world/corpse.hpp"
#include "game/world/door.hpp"
#include "game/world/particle.hpp"
#include "game/world/player.hpp"

namespace tarvine::corvel {
namespace {

template <typename Kind>
void register_kind(const char* class_name) {
    static class_registration record;
    static const bool registered = (register_class<Kind>(record, class_name), true);
    (void)registered;
}

}  // namespace

void register_world_kinds() {
    // One line per kind, each with its own function-local record, so a second call is harmless.
    register_kind<Bubble>("bubble");
    register_kind<cloud>("cloud");
    register_kind<Corpse>("corpse");
    register_kind<door>("door");
    register_kind<particle>("particle");
    register_kind<Player>("player");
}

}  // namespace tarvine::corvel
