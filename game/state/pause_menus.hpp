#pragma once

// The menus over the running game: the pause menu, the death menu, and the dialog that asks the
// player what to do when the save to quit on could not be written. Main thread only.

#include <cstdint>
#include <string>

namespace tarvine::corvel {

class game;
struct game_hooks;

// What the player reads when the save to quit on failed: the file could not be written (a full
// disk, a folder made read-only), or the state as it is now cannot be saved (`refused`).
std::string save_failure_text(const std::string& file, const std::string& reason,
                              bool refused = false);

// The pause menu's line on a save that failed (why, as saved_games::trouble gives it), or
// empty when the last save succeeded.
std::string save_trouble_line(const std::string& trouble);

// "Chapter %s - %s" for the game variables "chapter" (the index of the new game's chapter menu)
// and "difficulty".
std::string pause_menu_title(std::int32_t chapter, std::int32_t difficulty);

// "Save and quit" ends the game once it is saved (or given up), "Settings" and "Instructions"
// open their screens through `hooks`; leaving the menu does nothing. Under the title, why the
// last save failed, until a save succeeds.
void run_pause_menu(game& state, const game_hooks& hooks);

// "Try again" goes back to the last snapshot; "Quit", or leaving the menu, ends the game once it
// is saved (or given up).
void run_death_menu(game& state, const game_hooks& hooks);

// Saves for quitting; when that fails the player hears why, in a box that slides in as the menus
// do, and decides: true to quit. A window closed while the box shows (as it slides in or away
// too) is a quit without saving: the game ends, and the quit goes on.
bool saved_for_quit(game& state, const game_hooks& hooks);

}  // namespace tarvine::corvel
