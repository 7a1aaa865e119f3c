#include "game/screens/display_config.hpp"

#include <memory>
#include <string>
#include <vector>

#include "game/config/config.hpp"
#include "game/gfx/canvas.hpp"
#include "game/gfx/display.hpp"
#include "game/input/input.hpp"
#include "game/screens/config_menu_item.hpp"
#include "game/ui/window.hpp"
#include "tarvine/glimmora/display.hpp"
#include "tarvine/glimmora/display_settings.hpp"

namespace tarvine::corvel {

namespace {

// The dialog's three views of the display, kept for the whole run: Alt+Return works on them
// from any screen, the dialog's own question included.
struct display_records {
    // What the player picked; tried, then stored or taken back.
    glimmora::display_settings chosen{canvas_width, canvas_height};
    // What the settings file holds: where "No" returns to.
    glimmora::display_settings confirmed{canvas_width, canvas_height};
    // What the open display took, which differs from the chosen after a fall-back.
    glimmora::display_settings active{canvas_width, canvas_height};
};

display_records& records() {
    static display_records r;
    return r;
}

void take_active_settings() {
    if (const glimmora::display* d = display::get(); d && d->is_open())
        records().active = d->settings();
}

void apply_chosen_settings() {
    display::apply_settings(records().chosen);
    take_active_settings();
}

config_section& display_section() {
    return get_config_section("display");
}

}  // namespace

void toggle_full_screen() {
    display_records& r = records();
    display::load_settings(r.chosen);
    r.chosen.fullscreen = !r.chosen.fullscreen;
    display::apply_settings(r.chosen);
    display::save_settings(r.chosen);
    r.confirmed = r.chosen;
}

}  // namespace tarvine::corvel

namespace tarvine::corvel::display {

void config() {
    pulldown_menu_box(config_menu());
}

menu config_menu() {
    display_records& r = records();
    take_active_settings();
    load_settings(r.chosen);
    r.confirmed = r.chosen;

    menu items;
    items.add_item(std::make_shared<config_menu_item>(
        "Rasterizer:", [&r] { return r.chosen.driver; }, [&r] { return r.active.driver; },
        choose_driver, always_enabled));
    items.add_item(std::make_shared<config_menu_item>(
        "Resolution:", [&r] { return resolution_text(r.chosen); },
        [&r] { return resolution_text(r.active); }, choose_resolution, always_enabled));
    items.add_item(std::make_shared<config_menu_item>("Show fps:", show_fps_text, show_fps_text,
                                                      toggle_show_fps, always_enabled));
    items.add_action_item("Reset", reset_display);
    return items;
}

std::string resolution_text(const glimmora::display_settings& settings) {
    if (settings.fullscreen)
        return "full screen";
    return std::to_string(settings.size().x) + "x" + std::to_string(settings.size().y);
}

std::string show_fps_text() {
    return get_config_value(display_section(), "show_fps") == "on" ? "on" : "off";
}

void choose_driver() {
    display_records& r = records();
    const std::vector<std::string> names = glimmora::display::driver_names();
    int current = 0;
    for (int i = 0; i < static_cast<int>(names.size()); ++i) {
        if (names[i] == r.chosen.driver) {
            current = i;
            break;
        }
    }
    const int picked = pulldown_menu_box(names, current);
    if (picked < 0 || picked >= static_cast<int>(names.size()))
        return;
    r.chosen.driver = names[picked];
    confirm_settings();
}

void choose_resolution() {
    // Only windows that fit the desktop: a larger one hides the game's edges off the screen. On
    // a desktop smaller than the canvas none does, and the list says so.
    const int largest = display::largest_window_scale();
    menu sizes;
    sizes.add_text_item("full screen");
    for (int scale = 1; scale <= largest; ++scale)
        sizes.add_text_item(std::to_string(canvas_width * scale) + "x" +
                            std::to_string(canvas_height * scale));
    if (largest == 0)
        sizes.add_text_item(no_window_fits_text, false);
    const int picked = pulldown_menu_box(sizes);
    if (picked < 0 || picked > largest)
        return;
    glimmora::display_settings& chosen = records().chosen;
    // Full screen keeps the window size for later: the display takes the desktop's meanwhile.
    chosen.fullscreen = picked == 0;
    if (picked > 0)
        chosen.set_size({canvas_width * picked, canvas_height * picked});
    confirm_settings();
}

void toggle_show_fps() {
    set_config_value(display_section(), "show_fps", show_fps_text() == "on" ? "off" : "on");
}

void reset_display() {
    apply_chosen_settings();
}

void confirm_settings() {
    display_records& r = records();
    apply_chosen_settings();
    menu answers;
    answers.add_text_item("Yes");
    answers.add_text_item("No");
    // No time limit: cancel answers "No" even on a display the player cannot see.
    const int answer = menu_box("Use these settings?", answers);
    // The question closes in the step of the key that answered it, and the dialog's menu goes
    // on with that step's input: a cancel would close the dialog too.
    Input::clear_state();
    if (answer == 0) {
        r.confirmed = r.chosen;
        save_settings(r.chosen);
        return;
    }
    r.chosen = r.confirmed;
    apply_chosen_settings();
}

}  // namespace tarvine::corvel::display
