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
    // The sound window has two lines to this menu's three: it grows to cover this menu, frame
    // and all, or the menu's frame and lines would show around it.
    int width = 0;
    int height = 0;
    items.add_action_item("Input", configure_input);
    items.add_action_item("Display", display::config);
    items.add_action_item("Sound", [&width, &height] { run_sound_settings(width, height); });
    MenuInteraction box("", items);
    width = box.width() + 2 * window_frame_size;
    height = box.height() + 2 * window_frame_size;
    run_pulldown(box, box.width(), box.height());
}

}  // namespace tarvine::corvel
