#pragma once

// What the player does with saved games outside a game: importing a saved game's file dropped
// onto the window, and deleting a saved game from the title menu.

#include <string>

namespace tarvine::corvel {

// A dropped file: copied into the per-user directory under its own name (or a new one) when it
// is a saved game this build reads. Anything that goes wrong ends the import quietly; a drop
// during an import's own dialogs is ignored.
void import_saved_game(const std::string& native_path);

// The title menu's deletion: a saved game chosen, then confirmed.
void ask_delete_saved_game();

}  // namespace tarvine::corvel
