#include "game/state/pause_menus.hpp"

#include <array>
#include <cstddef>

#include "game/input/quit_exception.hpp"
#include "game/items/inventory.hpp"
#include "game/state/game_interaction.hpp"
#include "game/state/saved_game.hpp"
#include "game/ui/window.hpp"
#include "game/world/entities/game.hpp"
#include "tarvine/core/log.hpp"

namespace tarvine::corvel {

std::string save_failure_text(const std::string& file, const std::string& reason, bool refused) {
    if (refused)
        return "The game could not be saved.\n" + file + ": " + reason +
               "\nThe game as it stands cannot be saved; the file keeps the last save. Quitting "
               "now loses what was played since then.";
    return "The game could not be saved.\n" + file + ": " + reason +
           "\nFree some space (or make the folder writable) and try again. Quitting now loses "
           "what was played since the last save.";
}

std::string save_trouble_line(const std::string& trouble) {
    return trouble.empty() ? std::string() : "The last save failed: " + trouble;
}

std::string pause_menu_title(std::int32_t chapter, std::int32_t difficulty) {
    static constexpr std::array<const char*, 7> chapters{"I", "II", "III", "IV", "V", "VI", "VII"};
    static constexpr std::array<const char*, 3> difficulties{"Easy", "Normal", "Hard"};
    // A new game stores the index of the chapter chosen in its menu, 0 for "Chapter I".
    const char* c =
        chapter >= 0 && chapter <= 6 ? chapters[static_cast<std::size_t>(chapter)] : "?";
    const char* d = difficulty >= 0 && difficulty <= 2
                        ? difficulties[static_cast<std::size_t>(difficulty)]
                        : "?";
    return std::string("Chapter ") + c + " - " + d;
}

void run_pause_menu(game& state, const game_hooks& hooks) {
    std::string title = pause_menu_title(state.game_var("chapter"), state.game_var("difficulty"));
    if (hooks.save_trouble)
        if (const std::string line = save_trouble_line(hooks.save_trouble()); !line.empty())
            title += "\n" + line;
    switch (menu_box(title, {"Save and quit", "Settings", "Instructions"}, 0)) {
        case 0:
            // "Save and quit": the game was saved as the menu opened (player_commands); this
            // save, waited for, tells whether the progress is on disk before the game ends.
            if (saved_for_quit(state, hooks))
                state.end_game();
            break;
        case 1:
            hooks.screens.settings();
            break;
        case 2:
            hooks.screens.help(0);
            break;
        default:
            break;
    }
}

void run_death_menu(game& state, const game_hooks& hooks) {
    if (pulldown_menu_box({"Try again", "Quit"}, 0) == 0) {
        hooks.restore_snapshot();
        if (const entity_ref& player = state.get_player())
            log_message(1, "Tried again in level '%s'; the heroine at (%s, %s) carrying %s",
                        state.current_level_name(), fine_to_pixel(player->x()),
                        fine_to_pixel(player->y()), state.get_inventory().summary());
        return;
    }
    if (saved_for_quit(state, hooks))
        state.end_game();
}

bool saved_for_quit(game& state, const game_hooks& hooks) {
    for (;;) {
        std::string text;
        try {
            if (hooks.save_and_wait)
                hooks.save_and_wait();
            else
                hooks.auto_save();
            return true;
        } catch (const save_error& e) {
            // The saved games have logged it.
            text = save_failure_text(e.file(), e.reason(), e.refused());
        }
        int choice = 0;
        try {
            // It slides in as the menus do and takes a confirmation only once it stands: keys
            // typed on after "Save and quit", before the player has read why, choose nothing.
            choice =
                pulldown_menu_box(text, {"Try again", "Quit without saving", "Back to the game"}, 0,
                                  choice_kind::irreversible);
        } catch (const quit_exception&) {
            state.end_game();
            throw;
        }
        if (choice == 1)
            return true;
        if (choice != 0)
            return false;
    }
}

}  // namespace tarvine::corvel
