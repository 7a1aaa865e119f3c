/*
 * Logs the file name it is given and reports failure without opening any file.
 */
#include "game/state/stand_ins.hpp"

#include "tarvine/core/log.hpp"

namespace tarvine::corvel {

namespace game {
bool load_saved_game_file(const std::string& file_name) {
    log_message(2, "Saved game '%s' cannot be opened yet.", file_name);
    return false;
}
}  // namespace game

}  // namespace tarvine::corvel
