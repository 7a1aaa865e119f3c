#include "game/screens/settings_menu.hpp"

namespace tarvine::corvel {

// The menu comes with the settings screens themselves.
void run_settings_menu() {}

}  // namespace tarvine::corvel
