#pragma once

namespace tarvine::corvel {

// Switches between window and full screen for the chosen display settings, applies and stores
// them, without a question (Alt+Return).
void toggle_full_screen();

}  // namespace tarvine::corvel

namespace tarvine::corvel::display {

// The display settings dialog, run until the player cancels it.
void config();

}  // namespace tarvine::corvel::display
