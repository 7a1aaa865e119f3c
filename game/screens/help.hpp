#pragma once

// The help screen: six pages of instructions and credits over the whole canvas, leafed through
// with the direction actions and left with a press and release of the menu action. Main thread
// only.

#include <array>

#include "game/screens/help_page.hpp"
#include "game/ui/interaction.hpp"

namespace tarvine::corvel {

class HelpInteraction final : public Interaction {
public:
    // Builds every page (help_pages.hpp) and shows `start_page`, limited to 0..5.
    explicit HelpInteraction(int start_page);

    // The window frame, the page and its footer "Page n of 6". Nothing below is drawn.
    void draw() const override;
    // Up or left goes back a page, right or down forward, both wrapping; 1 once the menu
    // action, pressed while the screen is shown, is let go.
    int update() override;

    int page() const { return page_; }

private:
    int page_;
    // Set by a press seen here: a press already under way when the screen opened (the one that
    // opened it, perhaps) must not close it when it ends.
    bool menu_pressed_ = false;
    std::array<help_page, help_page_count> pages_;
    font_ptr footer_font_;
};

// Shows the help pages and the credits from `start_page` (0 to 5) until the player leaves them
// with the menu action.
void show_help(int start_page);

}  // namespace tarvine::corvel
