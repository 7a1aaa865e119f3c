#pragma once

// What the help screen shows: five pages of instructions and the credits.

#include <array>

#include "game/screens/help_page.hpp"

namespace tarvine::corvel {

// Fills six empty pages, in their order.
void add_help_contents(std::array<help_page, help_page_count>& pages);

}  // namespace tarvine::corvel
