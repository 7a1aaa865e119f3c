/*
 * Logs a share's skipped script runs under a key made of the level's name alone: tick and frame
 * reports use the same key, so the first of them silences the other for that level.
 */
#include "game/world/play/world_steps.hpp"

#include "game/script/script_budget.hpp"
#include "game/world/entities/game.hpp"

namespace tarvine::corvel {

void report_skipped_scripts(game& state, const script_share& share, const char* stretch) {
    if (share.skipped() != 0 && state.first_report("script share " + state.current_level_name()))
        log_message(4,
                    "The scripts of level '%s' took more than %s steps in one %s: %s of their "
                    "runs were skipped",
                    state.current_level_name(), script_share::tick_steps, stretch, share.skipped());
}

}  // namespace tarvine::corvel
