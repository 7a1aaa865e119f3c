#pragma once

// The cutscene player and the loading of saved games are not there yet. Until they are, these
// take their places under their final names: each logs that it cannot do its work and answers
// that nothing was played or loaded, and the callers go on to the title screen.

#include <string>

namespace tarvine::corvel {

// Whether the cutscene was played: false.
bool play_cutscene(const std::string& name, bool preview);

namespace game {
// Whether a game is in progress after loading the file: false.
bool load_saved_game_file(const std::string& file_name);
}  // namespace game

}  // namespace tarvine::corvel
