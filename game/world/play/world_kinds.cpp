/*
 * Ties each class name to its C++ type through one template, whose static locals make the
 * registration happen once per type. The names are given as strings, apart from the types' own
 * spelling.
 */
#include "game/world/play/world_kinds.hpp"

#include "game/script/serialization/class_registry.hpp"
#include "game/world/effects/beam.hpp"
#include "game/world/effects/bubble.hpp"
#include "game/world/effects/cloud.hpp"
#include "game/world/effects/corpse.hpp"
#include "game/world/effects/door.hpp"
#include "game/world/effects/fire_attack.hpp"
#include "game/world/effects/frost_particle.hpp"
#include "game/world/effects/inventory_object.hpp"
#include "game/world/effects/lightning.hpp"
#include "game/world/effects/missile.hpp"
#include "game/world/effects/particle.hpp"
#include "game/world/heroine/player.hpp"
#include "game/world/monsters/monster.hpp"
#include "game/world/overland/overland_player.hpp"
#include "game/world/overland/overland_vehicles.hpp"
#include "game/world/overland/transfer_point.hpp"

namespace tarvine::corvel {
namespace {

template <typename Kind>
void register_kind(const char* class_name) {
    // Static, so that the record passed by reference outlives this call.
    static class_registration record;
    // The comma expression turns the call into an initialiser, which the language runs once. If it
    // throws, the static stays uninitialised and the next call tries again.
    static const bool registered = (register_class<Kind>(record, class_name), true);
    (void)registered;
}

}  // namespace

void register_world_kinds() {
    // One line per kind, each with its own function-local record, so a second call is harmless.
    register_kind<Beam>("beam");
    // A type may be renamed freely, but a changed string would no longer match the name in games
    // already saved.
    register_kind<Bubble>("bubble");
    register_kind<cloud>("cloud");
    register_kind<Corpse>("corpse");
    register_kind<door>("door");
    register_kind<FireAttack>("fire_attack");
    register_kind<InventoryObject>("inventory_object");
    register_kind<Missile>("missile");
    register_kind<Monster>("monster");
    register_kind<frost_particle>("frost_particle");
    register_kind<lightning>("lightning");
    register_kind<particle>("particle");
    register_kind<Player>("player");
    register_kind<overland_player>("overland_player");
    register_kind<boat>("boat");
    register_kind<dragon>("dragon");
    // A new kind needs its own line here to be registered with these.
    register_kind<transfer_point>("transfer_point");
}

}  // namespace tarvine::corvel
