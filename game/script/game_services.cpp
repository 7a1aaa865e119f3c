#include "game/script/game_services.hpp"

#include <utility>

#include "game/script/scripting_error.hpp"

namespace tarvine::corvel {

namespace {
game_services* installed = nullptr;
}  // namespace

game_services* install_game_services(game_services* services) noexcept {
    return std::exchange(installed, services);
}

game_services& running_game() {
    if (!installed)
        throw scripting_error("No game running.");
    return *installed;
}

}  // namespace tarvine::corvel
