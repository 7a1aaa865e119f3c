/*
 * Hands the name to the free play_cutscene and drops the integer.
 */
#include "game/world/play_cutscene.hpp"
#include "game/world/world_services.hpp"

namespace tarvine::corvel {

void world_services::play_cutscene(const std::string& name, std::int32_t) {
    // The qualification matters: the bare name would find this member again, take false as the
    // integer and recurse without end.
    corvel::play_cutscene(name, false);
}

}  // namespace tarvine::corvel
