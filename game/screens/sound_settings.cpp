#include "game/screens/sound_settings.hpp"

#include <algorithm>
#include <exception>
#include <string>

#include "game/config/config.hpp"
#include "game/sound/sound.hpp"
#include "tarvine/core/error.hpp"
#include "tarvine/core/log.hpp"

namespace tarvine::corvel {

namespace {

constexpr int window_width = 320;
constexpr int window_height = 48;

const char* on_off(bool on) {
    return on ? "on" : "off";
}

void store(const std::string& key, bool on) {
    set_config_value(get_config_section("audio"), key, on_off(on));
}

// Closes the device when nothing may sound and opens it when something may but it is closed
// (also after it failed to open before); an open device is left alone, so playing effects go
// on.
void match_device_to_settings() {
    if (!effects_enabled() && !music_enabled()) {
        close_sound_device();
    } else if (!sound_device_open()) {
        close_sound_device();
        open_sound_device();
    }
}

}  // namespace

ConfigMenuInteraction::ConfigMenuInteraction() {
    rebuild_menu();
}

void ConfigMenuInteraction::draw(int x, int y) const {
    menu_.draw(x, y);
}

int ConfigMenuInteraction::update() {
    const int r = menu_.update();
    if (r == -1)
        return -1;
    if (r != 1)
        return 0;
    if (menu_.selected() == 0)
        switch_effects();
    else
        switch_music();
    rebuild_menu();
    return 0;
}

void ConfigMenuInteraction::rebuild_menu() {
    menu lines;
    lines.add_text_item(std::string("Sound effects: ") + on_off(effects_enabled()));
    lines.add_text_item(std::string("Music: ") + on_off(music_enabled()));
    lines.select(menu_.selected());
    menu_ = lines;
}

void ConfigMenuInteraction::switch_effects() {
    const bool on = !effects_enabled();
    set_effects_enabled(on);
    match_device_to_settings();
    store("effects", on);
}

void ConfigMenuInteraction::switch_music() {
    const bool on = !music_enabled();
    set_music_enabled(on);
    if (!on)
        silence_music();
    match_device_to_settings();
    // Stored before the piece starts: a piece that cannot be read or decoded must neither end
    // the game nor leave the file saying "off" while music is on.
    store("music", on);
    if (!on)
        return;
    try {
        restart_music();
    } catch (const std::exception& e) {
        log_message(4, "Unable to play music '%s': %s", current_music()->name(), error_text(e));
    }
}

void run_sound_settings(int cover_width, int cover_height) {
    ConfigMenuInteraction content;
    run_pulldown(content, std::max(window_width, cover_width),
                 std::max(window_height, cover_height));
}

}  // namespace tarvine::corvel
