#pragma once

namespace tarvine::corvel {

// The menu of the input, display and sound settings, run until the player cancels it.
void run_settings_menu();

}  // namespace tarvine::corvel
