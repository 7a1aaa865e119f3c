#include "game/state/player_commands.hpp"

#include <algorithm>
#include <array>
#include <cstdint>

#include "game/input/input.hpp"
#include "game/screens/inventory_menus.hpp"
#include "game/state/debug_menus.hpp"
#include "game/state/game_interaction.hpp"
#include "game/state/pause_menus.hpp"
#include "game/state/saved_game.hpp"
#include "game/world/entities/game.hpp"
#include "tarvine/libs/sdl/sdl_key_codes.hpp"

namespace tarvine::corvel {

namespace {

constexpr std::int32_t commands_hint_ticks = 128;

struct commands_quick_use_key {
    std::int32_t key;
    const char* item;
};
constexpr std::array<commands_quick_use_key, 6> commands_quick_use_keys{{{'0', "HEALING_POTION"},
                                                                         {'1', "ICE_MAGIC"},
                                                                         {'2', "ELECTRICAL_MAGIC"},
                                                                         {'3', "FIRE_MAGIC"},
                                                                         {'4', "SHADOW_MAGIC"},
                                                                         {'9', "MANA_POTION"}}};

}  // namespace

void player_commands::run() {
    // While someone speaks, the keys answer the bubble.
    if (state_.points().hp != 0 && state_.speech_bubbles().empty()) {
        if (Input::pressed(Input::inventory))
            run_inventory_menu(state_.get_inventory());
        if (Input::pressed(Input::menu)) {
            save_for_pause();
            run_pause_menu(state_, hooks_);
        }
    }
    run_typed_keys();
    if (state_.points().hp == 0 && Input::pressed(Input::any))
        run_death_menu(state_, hooks_);
}

void player_commands::save_for_pause() {
    // Saved as the pause menu opens, whatever is chosen in it: this save is the one that "Save
    // and quit" keeps. The game waits for it, paused anyway, so that the menu tells whether it
    // failed; a failure is the saved games' to report.
    if (!hooks_.save_and_wait) {
        hooks_.auto_save();
        return;
    }
    try {
        hooks_.save_and_wait();
    } catch (const save_error&) {
    }
}

void player_commands::run_typed_keys() {
    for (int key = Input::next_key(); key != -1; key = Input::next_key()) {
        if (key == sdl::key_f1) {
            hooks_.screens.help(0);
            continue;
        }
        if (!state_.speech_bubbles().empty())
            continue;
        // The debug menus open only with up held, so that a stray function key does nothing.
        if (key == sdl::key_f11 || key == sdl::key_f12) {
            if (Input::held(Input::up)) {
                if (key == sdl::key_f11)
                    show_game_variables(state_);
                else
                    run_free_item_cheat_menu(state_.get_inventory());
            }
            continue;
        }
        const auto* quick =
            std::find_if(commands_quick_use_keys.begin(), commands_quick_use_keys.end(),
                         [&](const commands_quick_use_key& q) { return q.key == key; });
        if (quick != commands_quick_use_keys.end()) {
            if (state_.points().hp != 0)
                state_.use_item(quick->item);
        } else
            state_.hint_time() = commands_hint_ticks;
    }
}

}  // namespace tarvine::corvel
