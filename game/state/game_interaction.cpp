#include "game/state/game_interaction.hpp"

#include <utility>

#include "game/input/quit_exception.hpp"
#include "game/level/level_library.hpp"
#include "game/sound/sound.hpp"
#include "game/state/saved_game.hpp"
#include "game/world/heroine/player.hpp"
#include "game/world/play/world_steps.hpp"

namespace tarvine::corvel {

game_hooks default_game_hooks() {
    game_hooks hooks;
    hooks.find_level = get_level;
    hooks.make_player = create_player;
    hooks.auto_save = [] { game_saves().auto_save(); };
    hooks.take_snapshot = [] { game_saves().take_state_snapshot(); };
    hooks.restore_snapshot = [] { game_saves().restore_state_snapshot(); };
    hooks.screens = game_screens();
    hooks.save_and_wait = [] { game_saves().save_and_wait(); };
    return hooks;
}

GameInteraction::GameInteraction(game& state, game_hooks hooks, door_output& doors)
    : state_(state),
      hooks_(std::move(hooks)),
      doors_(doors),
      commands_(state, hooks_),
      runner_(state, hooks_, doors_, [this] { commands_.run(); }),
      frame_(state, doors_) {}

void GameInteraction::draw(int interpolation) const {
    logged_step("Exception in game::draw...",
                [&] { frame_.draw(frame_.make_draw_context(interpolation)); });
}

int GameInteraction::update() {
    logged_step("Exception in game::update...", [&] { runner_.update(); });
    return !state_.get_player() || state_.game_ended() ? 1 : 0;
}

void run_game(game& state, game_hooks hooks) {
    const std::function<void()> auto_save = hooks.auto_save;
    try {
        GameInteraction running(state, std::move(hooks));
        run_interaction(running);
    } catch (const quit_exception&) {
        if (state.get_player() && !state.game_ended() && state.auto_save_allowed())
            auto_save();
        throw;
    }
    stop_music();
}

}  // namespace tarvine::corvel
