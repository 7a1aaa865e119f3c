#pragma once

// The sound settings: a small window with one line for sound effects and one for music, each
// showing its state. Choosing a line switches that setting at once, applies it to the running
// sound and stores it in the "audio" section of the configuration; the window stays open until
// the player cancels. After every choice the audio device is open exactly when a setting is on
// (as far as it can be opened). Main thread only.

#include "game/ui/menu.hpp"
#include "game/ui/window.hpp"

namespace tarvine::corvel {

// The window's content, visible here so that it can be driven and drawn step by step.
class ConfigMenuInteraction final : public WindowInteraction {
public:
    // Selects the first line.
    ConfigMenuInteraction();

    void draw(int x, int y) const override;
    // -1 when cancelled, else 0.
    int update() override;

    // The two lines anew from the current settings, keeping the selection.
    void rebuild_menu();
    const menu& get_menu() const { return menu_; }

private:
    void switch_effects();
    void switch_music();

    menu menu_;
};

// Runs the menu in a 320 by 48 pull-down window until the player leaves it; made as large as
// `cover_width` by `cover_height` where those are larger, so that it covers the centred window
// it was opened from (whose frame lies outside its own size).
void run_sound_settings(int cover_width = 0, int cover_height = 0);

}  // namespace tarvine::corvel
