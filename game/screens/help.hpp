#pragma once

namespace tarvine::corvel {

// Shows the help pages and the credits from `start_page` (0 to 5) until the player leaves them
// with the menu action.
void show_help(int start_page);

}  // namespace tarvine::corvel
