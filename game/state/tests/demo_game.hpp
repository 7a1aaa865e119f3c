#pragma once

// The game as the program sets it up before a saved game is played or read: the demo data
// mounted, the world's kinds registered and the game's font named.

#include <filesystem>
#include <fstream>
#include <string>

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

// A monster kind of a test's own, in a folder `data` to be laid over the demo data: the demo
// toad's look, and the handlers given.
inline void write_plain_monster(const std::filesystem::path& data, const std::string& name,
                                const std::string& handlers) {
    std::filesystem::create_directories(data / "monsters");
    std::ofstream(data / "monsters" / (name + ".txt"))
        << "z 18\nwidth 24\nx_offset 12\nappearance toad 0 -4 0\non init:\n    hp = 10\n"
        << handlers;
}

}  // namespace tarvine::corvel::testing
