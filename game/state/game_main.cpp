#include "game/state/game_main.hpp"

#include "tarvine/core/log.hpp"

namespace tarvine::corvel {

// Until the game itself is built, the program only shows that the engine starts and stops
// around it.
int game_main() {
    log_message(2, "In main");
    return 0;
}

}  // namespace tarvine::corvel
