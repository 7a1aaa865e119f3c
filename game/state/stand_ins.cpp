#include "game/state/stand_ins.hpp"

#include "tarvine/core/log.hpp"

namespace tarvine::corvel {

bool play_cutscene(const std::string& name, bool) {
    log_message(2, "Cutscene '%s' cannot be played yet.", name);
    return false;
}

namespace game {
bool load_saved_game_file(const std::string& file_name) {
    log_message(2, "Saved game '%s' cannot be opened yet.", file_name);
    return false;
}
}  // namespace game

}  // namespace tarvine::corvel
