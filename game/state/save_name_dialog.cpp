/*
 * Asks for a saved game's name in a window and settles what an empty or taken one means. Keys and
 * updates feed one result: 0 while editing goes on, positive once confirmed, negative once
 * cancelled. Each update copies the field's text into the caller's string, so a cancelled dialog
 * can leave it changed too.
 */
#include "game/state/save_name_dialog.hpp"

#include "game/gfx/display.hpp"
#include "game/state/saved_game_names.hpp"
#include "game/world/entities/game.hpp"
#include "tarvine/fs/path.hpp"
#include "tarvine/libs/sdl/sdl_keyboard.hpp"

namespace tarvine::corvel {

namespace {

constexpr int max_name_length = 32;
constexpr int dialog_width = 528;
constexpr int dialog_height = 36;
constexpr int max_default_names = 999;

// Typed text reaches the game only while a name is asked for: elsewhere a platform's input
// method would pop up over the game and swallow its keys.
class save_name_text_input {
public:
    save_name_text_input() : window_(display::sdl_window()) { sdl::start_text_input(window_); }
    ~save_name_text_input() { sdl::stop_text_input(window_); }
    save_name_text_input(const save_name_text_input&) = delete;
    save_name_text_input& operator=(const save_name_text_input&) = delete;

private:
    SDL_Window* window_;
};

}  // namespace

// Empty text passes the check because ask_save_name later puts a default name in its place.
GetSaveNameInteraction::GetSaveNameInteraction(std::string& name)
    : field_(max_name_length, name, is_game_name_char,
             [](const std::string& text) { return text.empty() || is_valid_game_name(text); }),
      name_(name),
      font_(load_default_font(16)) {}

void GetSaveNameInteraction::draw(int x, int y) const {
    font_->draw_text(x, y, "Please name your game:", 0xffffffff);
    field_.draw(x, y + 18);
}

int GetSaveNameInteraction::update() {
    // A result already set by a key is kept, not overwritten by the field's own update.
    if (result_ == 0)
        result_ = field_.update();
    name_ = field_.text();
    // The running game's file is written at its next save: it cannot be given away.
    const game& running = the_game();
    if (result_ > 0 && running.in_progress() && name_ == running.game_name()) {
        result_ = 0;
        return 0;
    }
    // The box opens only for a confirmed, non-empty, existing name; any answer but the first
    // returns to editing.
    if (result_ > 0 && !name_.empty() && saved_game_exists(name_) &&
        pulldown_menu_box({"Replace old game", "Cancel"}, 0, choice_kind::irreversible) != 0)
        result_ = 0;
    return result_;
}

void GetSaveNameInteraction::on_key(int character, int key_code) {
    if (result_ == 0)
        result_ = field_.key_pressed(character, key_code);
}

// Gaps are filled first: with 1 and 3 taken, it gives "saved game 2".
std::string free_default_game_name() {
    for (int n = 1; n <= max_default_names; ++n) {
        std::string name = "saved game " + std::to_string(n);
        if (!saved_game_exists(name))
            return name;
    }
    return {};
}

bool ask_save_name(std::string& name) {
    GetSaveNameInteraction dialog(name);
    int result = 0;
    {
        // The inner scope ends text input as soon as the window is done, even by an exception.
        const save_name_text_input typing;
        result = run_window(dialog, dialog_width, dialog_height);
    }
    if (result < 0)
        return false;
    if (!name.empty())
        return true;
    name = free_default_game_name();
    return !name.empty();
}

}  // namespace tarvine::corvel
