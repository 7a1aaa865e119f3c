/*
 * Keeps the process-wide services pointer that running_game reads, and the by-name lookup
 * game_var_at falls back on when a remembered place no longer holds.
 */
#include "game/script/game_services.hpp"

#include <utility>

#include "game/script/scripting_error.hpp"

namespace tarvine::corvel {

namespace detail {

game_services* installed_game_services = nullptr;

void no_game_running() {
    throw scripting_error("No game running.");
}

}  // namespace detail

game_services* install_game_services(game_services* services) noexcept {
    return std::exchange(detail::installed_game_services, services);
}

std::int32_t& game_services::find_game_var(const std::string& name, global_place& place,
                                           std::uint64_t generation) {
    std::int32_t& cell = game_var(name);
    // A generation of 0 is stored too, but game_var_at never accepts it, so the next use looks up
    // by name again.
    place = {this, generation, &cell};
    return cell;
}

}  // namespace tarvine::corvel
