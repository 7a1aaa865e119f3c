#include "game/state/debug_menus.hpp"

#include <algorithm>
#include <memory>
#include <string>

#include "game/ui/font.hpp"
#include "game/ui/menu.hpp"
#include "game/ui/window.hpp"
#include "game/world/entities/game.hpp"
#include "tarvine/core/log.hpp"

namespace tarvine::corvel {

namespace {

// A name a script or a saved game set is shown cut, as the log quotes it.
std::string variable_line(game& state, const std::string& name) {
    return log_quote(name) + " = " + std::to_string(state.variable(name));
}

}  // namespace

menu game_variables_menu(game& state) {
    const font_ptr font = load_default_font(16);
    int widest = 0;
    for (const auto& [name, value] : state.game_vars())
        widest = std::max(widest, font->text_width(variable_line(state, name)));
    // Room for a value that grows by a few digits while the menu is open.
    const int width_units = widest / 16 + 2;
    menu items;
    // The name is copied by an init-capture: clang before 16 cannot capture a structured binding.
    for (const auto& entry : state.game_vars())
        items.add_item(std::make_shared<dynamic_text_menu_item>(
            [&state, name = entry.first] { return variable_line(state, name); }, always_enabled,
            width_units));
    return items;
}

void show_game_variables(game& state) {
    pulldown_menu_box(game_variables_menu(state));
}

}  // namespace tarvine::corvel
