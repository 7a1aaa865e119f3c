#pragma once

// The developers' look into a running game: every game variable with its value, in a pull-down
// over the game. Main thread only.

#include <string>
#include <vector>

namespace tarvine::corvel {

class game;
class menu;

// One entry per game variable in name order, each showing "NAME = VALUE" with the value it has
// when drawn; choosing an entry only closes the menu.
menu game_variables_menu(game& state);

// Runs it as a pull-down until it is closed.
void show_game_variables(game& state);

}  // namespace tarvine::corvel
