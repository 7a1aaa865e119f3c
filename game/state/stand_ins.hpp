#pragma once

// The loading of saved games is not there yet. Until it is, this takes its place under its final
// name: it logs that it cannot do its work and answers that nothing was loaded, and the caller
// goes on to the title screen.

#include <string>

namespace tarvine::corvel {

namespace game {
// Whether a game is in progress after loading the file: false.
bool load_saved_game_file(const std::string& file_name);
}  // namespace game

}  // namespace tarvine::corvel
