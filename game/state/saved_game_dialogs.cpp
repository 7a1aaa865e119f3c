#include "game/state/saved_game_dialogs.hpp"

#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "game/gfx/display.hpp"
#include "game/script/serialization/deserializer.hpp"
#include "game/state/save_name_dialog.hpp"
#include "game/state/saved_game.hpp"
#include "game/state/saved_game_file.hpp"
#include "game/state/saved_game_names.hpp"
#include "game/ui/window.hpp"
#include "game/world/entities/game.hpp"
#include "tarvine/fs/path.hpp"
#include "tarvine/glimmora/display.hpp"

namespace tarvine::corvel {

namespace {

bool import_running = false;

class import_guard {
public:
    import_guard() { import_running = true; }
    ~import_guard() { import_running = false; }
    import_guard(const import_guard&) = delete;
    import_guard& operator=(const import_guard&) = delete;
};

std::string read_native_file(const std::string& native_path) {
    // No saved game is that large: the file is refused before it is read.
    if (std::filesystem::file_size(native_path) > max_saved_game_bytes)
        throw std::runtime_error("Saved game file too large: " + native_path);
    std::ifstream in(native_path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot open " + native_path);
    std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad())
        throw std::runtime_error("cannot read " + native_path);
    return bytes;
}

void import_file(const std::string& native_path) {
    std::string name =
        game_name_from_file_name(std::filesystem::path(native_path).filename().string());
    const game& running = the_game();
    if (running.in_progress() && running.game_name() == name)
        return;
    const std::string bytes = read_native_file(native_path);
    // Only a file this build can load is worth a place among the saved games.
    if (!has_saved_game_header(bytes))
        return;
    if (saved_game_exists(name)) {
        const int choice = pulldown_menu_box({"Replace old game", "Rename imported game", "Cancel"},
                                             0, choice_kind::irreversible);
        if (choice == 1) {
            if (!ask_save_name(name))
                return;
        } else if (choice != 0) {
            return;
        }
    }
    saved_game_path(name).write(bytes);
    text_box("Imported saved game: " + name);
}

// Why a saved game cannot be loaded, ending the sentence that names it: one full stop, whether
// the reason brought its own or not.
std::string reason_ending(std::string reason) {
    if (!reason.ends_with('.'))
        reason += '.';
    return reason;
}

}  // namespace

void import_saved_game(const std::string& native_path) {
    // The file came from another program's window: the questions that follow must be seen.
    if (glimmora::display* shown = display::get())
        shown->raise();
    if (import_running)
        return;
    const import_guard guard;
    try {
        import_file(native_path);
    } catch (const std::exception&) {
        // A file that is no saved game was dropped: nothing to import.
    }
}

bool load_offering_backup(saved_games& saves, const std::string& name, const fs::path& file,
                          bool tell_why) {
    if (saves.load_file(name, file))
        return true;
    const std::string why =
        "The saved game '" + name + "' cannot be loaded: " + reason_ending(saves.load_error());
    const fs::path backup = file + ".bak";
    bool backup_opens = false;
    try {
        // Measured before it is read, as any saved game is.
        backup_opens = has_saved_game_header(read_saved_game_file(backup));
    } catch (const std::exception&) {
        // No backup, or none that can be read: nothing to offer.
    }
    if (!backup_opens) {
        if (tell_why)
            text_box(why);
        return false;
    }
    if (menu_box(why + "\nThe copy it replaced when it was last saved is still there.",
                 {"Load the older copy", "Cancel"}, 0) != 0)
        return false;
    if (saves.load_file(name, backup))
        return true;
    text_box("The older copy of '" + name +
             "' cannot be loaded either: " + reason_ending(saves.load_error()));
    return false;
}

void ask_delete_saved_game() {
    const std::vector<std::string> names = list_saved_games();
    if (names.empty())
        return;
    const int chosen = pulldown_menu_box(names, 0);
    if (chosen < 0 || static_cast<std::size_t>(chosen) >= names.size())
        return;
    const std::string& name = names[static_cast<std::size_t>(chosen)];
    if (pulldown_menu_box({"Delete '" + name + "'", "Cancel"}, 0, choice_kind::irreversible) == 0)
        delete_saved_game(name);
}

}  // namespace tarvine::corvel
