#include "game/screens/display_config.hpp"

namespace tarvine::corvel {

// The dialog comes with the settings screens themselves.
void toggle_full_screen() {}

}  // namespace tarvine::corvel

namespace tarvine::corvel::display {

void config() {}

}  // namespace tarvine::corvel::display
