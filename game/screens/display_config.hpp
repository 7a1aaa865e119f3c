#pragma once

// The display settings dialog: the driver, the window size or full screen and the frame-rate
// display, each shown as chosen and as in effect. A new driver or size is applied at once and
// kept only when the player confirms it; otherwise the settings before come back. Main thread
// only, inside the modal loop.

#include <string>

#include "game/ui/menu.hpp"

namespace tarvine::glimmora {
struct display_settings;
}

namespace tarvine::corvel {

// Switches between window and full screen for the chosen display settings, applies and stores
// them, without a question (Alt+Return).
void toggle_full_screen();

}  // namespace tarvine::corvel

namespace tarvine::corvel::display {

// The display settings dialog, run until the player cancels it.
void config();

// The dialog's menu, after taking the settings in effect from the open display and the chosen
// ones from the settings file: "Rasterizer:", "Resolution:", "Show fps:" and "Reset".
menu config_menu();

// "full screen", or the canvas size as "WxH".
std::string resolution_text(const glimmora::display_settings& settings);
// "on" exactly when the "display" setting "show_fps" is "on".
std::string show_fps_text();

// The menu's actions. The two choices apply their change and ask whether to keep it; a
// cancelled list changes nothing. The sizes offered are full screen and the windows that fit
// the desktop's usable area; when none does, a line that cannot be chosen says so.
inline constexpr const char* no_window_fits_text = "no window size fits this desktop";
void choose_driver();
void choose_resolution();
// Writes the setting at once.
void toggle_show_fps();
// Applies the chosen settings again, without a question: after a fall-back, tries the chosen
// driver anew.
void reset_display();
// Applies the chosen settings and asks "Use these settings?": "Yes" stores them, anything else
// goes back to the confirmed ones.
void confirm_settings();

}  // namespace tarvine::corvel::display
