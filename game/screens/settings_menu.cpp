#include "game/screens/settings_menu.hpp"

#include "game/screens/display_config.hpp"
#include "game/screens/input_settings.hpp"
#include "game/screens/sound_settings.hpp"
#include "game/ui/menu.hpp"
#include "game/ui/window.hpp"

namespace tarvine::corvel {

void run_settings_menu() {
    // Every item opens its screen and leaves the menu open, on the same line, when that ends:
    // only cancel leaves the menu. The settings are stored by the screens themselves.
    menu items;
    items.add_action_item("Input", configure_input);
    items.add_action_item("Display", display::config);
    items.add_action_item("Sound", run_sound_settings);
    pulldown_menu_box(items);
}

}  // namespace tarvine::corvel
