/*
 * Shows one help page at a time and moves between them by changing an index. The constructor lays
 * out all the pages, so update only moves the index and draw only reads it. A result of 1 from
 * update asks to leave.
 */
#include "game/screens/help.hpp"

#include <algorithm>
#include <string>

#include "game/input/input.hpp"
#include "game/screens/help_pages.hpp"
#include "game/ui/window.hpp"

namespace tarvine::corvel {

namespace {

constexpr int help_font_size = 16;
constexpr int footer_y = 448;
constexpr std::uint32_t footer_color = 0xffffffff;
// Named as the pages name their keys, by the default bindings.
constexpr const char* paging_hint = "Arrow keys turn the pages; Esc leaves.";

}  // namespace

// draw indexes the pages unchecked, so the index has to start in range: a start page of 9 becomes
// 5.
HelpInteraction::HelpInteraction(int start_page)
    : page_(std::clamp(start_page, 0, help_page_count - 1)),
      footer_font_(load_default_font(help_font_size)) {
    add_help_contents(pages_);
}

void HelpInteraction::draw() const {
    draw_window_frame(8, 8, 624, 464, 0);
    pages_[page_].draw();
    const std::string footer =
        "Page " + std::to_string(page_ + 1) + " of " + std::to_string(help_page_count);
    // Right-aligned in steps of 16 pixels, as a fixed-width footer would be.
    footer_font_->draw_text((39 - static_cast<int>(footer.size())) * 16, footer_y, footer,
                            footer_color);
    footer_font_->draw_text(16, footer_y, paging_hint, footer_color);
}

int HelpInteraction::update() {
    if (Input::pressed(Input::menu))
        menu_pressed_ = true;
    // Tested before the paging, so the step that leaves turns no page.
    if (menu_pressed_ && !Input::held(Input::menu))
        return 1;
    // Both directions in one step cancel out.
    if (Input::pressed(Input::up) || Input::pressed(Input::left))
        page_ = page_ == 0 ? help_page_count - 1 : page_ - 1;
    // A separate test, not an else: from page 0, up gives 5 and right then returns to 0.
    if (Input::pressed(Input::right) || Input::pressed(Input::down))
        page_ = page_ == help_page_count - 1 ? 0 : page_ + 1;
    return 0;
}

void show_help(int start_page) {
    HelpInteraction help(start_page);
    run_interaction(help);
}

}  // namespace tarvine::corvel
