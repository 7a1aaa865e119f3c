#include "game/state/pause_menus.hpp"

#include <array>
#include <cstddef>
#include <filesystem>

#include "game/state/game_interaction.hpp"
#include "game/ui/window.hpp"
#include "game/world/entities/game.hpp"
#include "tarvine/core/log.hpp"
#include "tarvine/util/unicode.hpp"

namespace tarvine::corvel {

std::string save_failure_text(const std::string& file, const std::string& reason) {
    return "The game could not be saved.\n" + file + ": " + reason +
           "\nFree some space (or make the folder writable) and try again. Quitting now loses "
           "what was played since the last save.";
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
    const std::string title =
        pause_menu_title(state.game_var("chapter"), state.game_var("difficulty"));
    switch (menu_box(title, {"Save and quit", "Settings", "Instructions"}, 0)) {
        case 0:
            // "Save and quit": the game was saved as the menu opened (player_commands); this
            // save, waited for, tells whether the progress is on disk before the game ends.
            if (saved_for_quit(hooks))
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
        return;
    }
    if (saved_for_quit(hooks))
        state.end_game();
}

bool saved_for_quit(const game_hooks& hooks) {
    for (;;) {
        try {
            if (hooks.save_and_wait)
                hooks.save_and_wait();
            else
                hooks.auto_save();
            return true;
        } catch (const std::filesystem::filesystem_error& e) {
            const std::string file = native_path_to_utf8(e.path1());
            const std::string reason = e.code().message();
            log_message(4, "Cannot save the game to '%s': %s", file, reason);
            const int choice =
                menu_box(save_failure_text(file, reason),
                         {"Try again", "Quit without saving", "Back to the game"}, 0);
            if (choice == 1)
                return true;
            if (choice != 0)
                return false;
        }
    }
}

}  // namespace tarvine::corvel
