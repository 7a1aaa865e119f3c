#include "game/world/world_kinds.hpp"

#include "game/world/cloud.hpp"
#include "game/world/door.hpp"

namespace tarvine::corvel {

void register_world_kinds() {
    // One line per kind, each with its own function-local record, so a second call is harmless.
    register_cloud();
    register_door();
}

}  // namespace tarvine::corvel
