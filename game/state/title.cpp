#include "game/state/title.hpp"

#include "game/config/config.hpp"
#include "game/gfx/appearance.hpp"
#include "game/gfx/tile_cache.hpp"
#include "game/gfx/tile_map.hpp"
#include "game/input/input.hpp"
#include "game/input/quit_exception.hpp"
#include "game/screens/help.hpp"
#include "game/screens/settings_menu.hpp"
#include "game/sound/sound.hpp"
#include "game/state/game_interaction.hpp"
#include "game/state/game_main.hpp"
#include "game/state/new_game.hpp"
#include "game/state/saved_game.hpp"
#include "game/state/saved_game_dialogs.hpp"
#include "game/state/saved_game_names.hpp"
#include "game/ui/font.hpp"
#include "game/ui/loop_clock.hpp"
#include "game/ui/menu.hpp"
#include "game/ui/window.hpp"
#include "game/world/story/play_cutscene.hpp"
#include "tarvine/app/platform.hpp"
#include "tarvine/app/user_data.hpp"
#include "tarvine/core/log.hpp"
#include "tarvine/core/product.hpp"
#include "tarvine/fs/path.hpp"
#include "tarvine/libs/sdl/sdl_key_codes.hpp"
#include "tarvine/libs/sdl/sdl_platform.hpp"

namespace tarvine::corvel {

namespace {

// The entries of the title menu, in order.
enum title_entry {
    play_game_entry,
    delete_saved_game_entry,
    visit_website_entry,
    settings_entry,
    instructions_entry,
    view_entry,
    quit_entry
};

menu title_menu() {
    menu items;
    items.add_text_item("Play game");
    items.add_text_item("Delete saved game");
    items.add_text_item("Visit Website");
    items.add_text_item("Settings");
    items.add_text_item("Instructions");
    items.add_text_item("View");
    items.add_text_item("Quit");
    return items;
}

// A game started or loaded from the title runs inside it, and the title comes back after.
void run_game_in_progress() {
    game& state = the_game();
    if (!state.in_progress())
        return;
    run_game(state);
    state.end_game();
    log_message(1, "The game ended; back at the title");
}

// Only the chapters the player has reached can be viewed again.
void view_cutscenes(const title_screens& screens) {
    const auto& chapters = viewable_chapters();
    const int reached = max_chapter();
    menu items;
    for (std::size_t i = 0; i < chapters.size(); ++i)
        items.add_text_item(chapters[i].entry, static_cast<int>(i) <= reached);
    const int chosen = pulldown_menu_box(items);
    if (chosen >= 0 && static_cast<std::size_t>(chosen) < chapters.size())
        for (const char* name : chapters[static_cast<std::size_t>(chosen)].cutscenes)
            screens.cutscene(name);
    play_music(get_music("main"));
}

// The game ends after "Visit Website" either way; when nothing opened the page, the player
// learns why, and the address to open by hand, first.
void visit_website() {
    const std::string why = open_url(app_url);
    if (why.empty())
        return;
    menu_box("The web page could not be opened: " + why + ".\nOpen " + app_url +
                 " in a browser by hand.\nThe game ends now.",
             {"Quit"}, 0);
}

void run_title_screen() {
    IntroInteraction title;
    log_message(1, "The title screen");
    run_interaction(title);
    stop_music();
    // A moment for the audio thread to let the stopped piece go before anything else starts.
    sdl::delay(100);
}

}  // namespace

title_screens game_screens() {
    return {show_help, run_settings_menu,
            [](const std::string& name) { play_cutscene(name, false); }};
}

const std::vector<viewable_chapter>& viewable_chapters() {
    static const std::vector<viewable_chapter> chapters{
        {"Intro", {"intro"}},           {"Chapter I", {"chapter1a", "chapter1b"}},
        {"Chapter II", {"chapter2"}},   {"Chapter III", {"chapter3"}},
        {"Chapter IV", {"chapter4"}},   {"Chapter V", {"chapter5"}},
        {"Chapter VI", {"chapter6"}},   {"Chapter VII", {"chapter7"}},
        {"Conclusion", {"conclusion"}},
    };
    return chapters;
}

IntroInteraction::IntroInteraction(title_screens screens) : screens_(std::move(screens)) {}

std::int32_t title_scroll_offset(std::uint64_t now_ms, std::int32_t map_pixel_width) {
    if (map_pixel_width <= 0)
        return 0;
    // Reduced in 64 bits: 4 × the milliseconds taken to 32 bits turns negative after about 6
    // days of the machine's uptime, and the picture would jump there.
    const std::uint64_t period = std::uint64_t(map_pixel_width) * 256;
    return static_cast<std::int32_t>((now_ms % period) * 4 % period);
}

void IntroInteraction::draw() const {
    const auto map = load_tile_map("drow_cavern1");
    map->draw_subpixel(title_scroll_offset(steady_ms(), map->pixel_width()), 0, 0, 0);
    static const appearance title("title", 0, 0);
    title.draw(0, 0, 0, 0, 255);
    load_default_font(10)->draw_text(
        8, 440,
        std::string(app_notice) + "\n" + app_second_notice + "\nVersion " + version_string(),
        0x808080ff);
}

int IntroInteraction::update() {
    play_music(get_music("main"));
    for (int key = Input::next_key(); key != -1; key = Input::next_key())
        if (key == sdl::key_f1)
            screens_.help(0);
    // A key held, or a press let go within the same poll.
    if (!Input::held(Input::any) && !Input::pressed(Input::any))
        return 0;
    const int chosen = pulldown_menu_box(title_menu());
    switch (chosen) {
        case play_game_entry:
            play_game();
            break;
        case delete_saved_game_entry:
            ask_delete_saved_game();
            break;
        case visit_website_entry:
            visit_website();
            throw quit_exception();
        case settings_entry:
            screens_.settings();
            break;
        case instructions_entry:
            screens_.help(0);
            break;
        case view_entry:
            view_cutscenes(screens_);
            break;
        case quit_entry:
            return 2;
        default:
            break;
    }
    run_game_in_progress();
    return 0;
}

void play_intro() {
    play_cutscene("intro", false);
    run_title_screen();
}

void play_saved_game_file(const std::string& file_name) {
    // A file that holds no game to go on with starts the program as if none had been named,
    // unless the copy its last save replaced can stand in for a damaged one.
    if (!load_offering_backup(game_saves(), game_name_from_file_name(file_name),
                              user_data_dir() / file_name, false)) {
        play_intro();
        return;
    }
    run_game_in_progress();
    run_title_screen();
}

}  // namespace tarvine::corvel
