#pragma once

namespace tarvine::corvel {

// Registers every kind of world object with the saved-game class registry, so that a saved stream
// can rebuild them by class name. The program calls it once at start-up, before any game is
// loaded; kinds are not registered by static initialisers, whose order across files is unknown
// and which a linker may drop from a static library. Calling it again does nothing.
void register_world_kinds();

}  // namespace tarvine::corvel
