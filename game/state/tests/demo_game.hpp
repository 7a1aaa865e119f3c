#pragma once

// The game as the program sets it up before a saved game is played or read: the demo data
// mounted, the world's kinds registered and the game's font named.

#include "game/ui/font.hpp"
#include "game/ui/tests/demo_data.hpp"
#include "game/world/entities/game.hpp"
#include "game/world/play/world_kinds.hpp"

namespace tarvine::corvel::testing {

inline game& demo_game() {
    mount_demo_data();
    register_world_kinds();
    default_font_name = "VeraSeBd.ttf";
    return the_game();
}

}  // namespace tarvine::corvel::testing
