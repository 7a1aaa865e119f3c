#include "game/world/world_kinds.hpp"

namespace tarvine::corvel {

void register_world_kinds() {
    // One line per kind, each with its own function-local record, so a second call is harmless.
}

}  // namespace tarvine::corvel
