#pragma once

// The menus over the running game: the pause menu, the death menu, and the dialog that asks the
// player what to do when the save to quit on could not be written. Main thread only.

#include <cstdint>
#include <string>

namespace tarvine::corvel {

class game;
struct game_hooks;

// What the player reads when the save to quit on failed.
std::string save_failure_text(const std::string& file, const std::string& reason);

// "Chapter %s - %s" for the game variables "chapter" (the index of the new game's chapter menu)
// and "difficulty".
std::string pause_menu_title(std::int32_t chapter, std::int32_t difficulty);

// "Save and quit" ends the game once it is saved (or given up), "Settings" and "Instructions"
// open their screens through `hooks`; leaving the menu does nothing.
void run_pause_menu(game& state, const game_hooks& hooks);

// "Try again" goes back to the last snapshot; "Quit", or leaving the menu, ends the game once it
// is saved (or given up).
void run_death_menu(game& state, const game_hooks& hooks);

// Saves for quitting; when that fails the player hears why and decides: true to quit.
bool saved_for_quit(const game_hooks& hooks);

}  // namespace tarvine::corvel
