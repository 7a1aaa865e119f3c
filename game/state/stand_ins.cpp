#include "game/state/stand_ins.hpp"

#include "tarvine/core/log.hpp"

namespace tarvine::corvel {

bool play_cutscene(const std::string& name, bool) {
    log_message(2, "Cutscene '%s' cannot be played yet.", name);
    return false;
}

}  // namespace tarvine::corvel
