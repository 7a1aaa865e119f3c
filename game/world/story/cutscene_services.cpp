/*
 * Notes the requested name in the game's state, then plays that cutscene with preview off.
 */
#include "game/world/entities/world_services.hpp"
#include "game/world/story/play_cutscene.hpp"

namespace tarvine::corvel {

void world_services::play_cutscene(const std::string& name, std::int32_t) {
    state().note_cutscene_request(name);
    corvel::play_cutscene(name, false);
}

}  // namespace tarvine::corvel
