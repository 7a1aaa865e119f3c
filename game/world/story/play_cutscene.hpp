#pragma once

// Plays a cutscene over the running game, which is back as it was afterwards.

#include <string>

namespace tarvine::corvel {

// Plays "cutscenes/NAME.txt" from the game's archive until it ends or is skipped; in preview
// mode its end pauses on the last picture until the menu action. A missing file raises the
// archive's error before anything of the game changes.
void play_cutscene(const std::string& name, bool preview);

}  // namespace tarvine::corvel
