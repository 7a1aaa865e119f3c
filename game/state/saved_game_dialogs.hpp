#pragma once

// What the player does with saved games outside a game: loading one that may be damaged,
// importing a saved game's file dropped onto the window, and deleting a saved game from the
// title menu.

#include <string>

namespace tarvine::fs {
class path;
}

namespace tarvine::corvel {

class saved_games;

// Loads the saved game `name` from `file`. A file that cannot be read is explained on screen,
// and when the copy its last save replaced ("FILE.bak") reads as a saved game, the player is
// offered to play on from that copy instead; without a copy to offer the reason is shown only
// when `tell_why`. Whether a game is in progress afterwards.
bool load_offering_backup(saved_games& saves, const std::string& name, const fs::path& file,
                          bool tell_why);

// A dropped file: copied into the per-user directory under its own name (or a new one) when it
// is a saved game this build reads. Anything that goes wrong ends the import quietly; a drop
// during an import's own dialogs is ignored.
void import_saved_game(const std::string& native_path);

// The title menu's deletion: a saved game chosen, then confirmed.
void ask_delete_saved_game();

}  // namespace tarvine::corvel
