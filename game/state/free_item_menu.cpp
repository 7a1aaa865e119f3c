/*
 * Answers the free-item cheat with one log line; the inventory stays untouched.
 */
#include "game/state/free_item_menu.hpp"

#include "tarvine/core/log.hpp"

namespace tarvine::corvel {

void run_free_item_cheat_menu(inventory&) {
    log_message(2, "The free-item menu cannot be shown yet.");
}

}  // namespace tarvine::corvel
