#pragma once

// The names a monster's handlers may use beyond the general built-ins: the monster's own members,
// reached through the monster as self, and the built-ins of the monster context that look at the
// heroine and draw (monster_context.hpp).

#include "game/script/symbol_table.hpp"

namespace tarvine::corvel {

// Built on the first use and shared by every monster handler.
const symbol_table& monster_symbol_table();

}  // namespace tarvine::corvel
