#include "game/state/game_interaction.hpp"

#include <algorithm>
#include <utility>

#include "game/gfx/canvas.hpp"
#include "game/gfx/draw.hpp"
#include "game/input/quit_exception.hpp"
#include "game/level/level_library.hpp"
#include "game/sound/sound.hpp"
#include "game/state/pause_menus.hpp"
#include "game/state/saved_game.hpp"
#include "game/ui/font.hpp"
#include "game/world/heroine/player.hpp"
#include "game/world/play/world_steps.hpp"

namespace tarvine::corvel {

namespace {

// Above the help hint at the bottom of the picture, or below the status display at the top where
// that hides less of the heroine, in a light red, for five seconds after each failure,
// whichever screen is open over the game: it would hide the game for good; the pause menu says
// it until a save succeeds.
constexpr int game_interaction_trouble_ticks = 250;
constexpr int game_interaction_trouble_font_size = 16;
constexpr int game_interaction_trouble_bottom = 452;
constexpr int game_interaction_trouble_top = 84;
constexpr std::uint32_t game_interaction_trouble_colour = 0xffa0a0ff;
constexpr std::uint32_t game_interaction_trouble_shade = 0x60000000;

long long shared_pixels(const canvas_area& a, const canvas_area& b) {
    const long long w = std::min(a.right, b.right) - std::max(a.left, b.left);
    const long long h = std::min(a.bottom, b.bottom) - std::max(a.top, b.top);
    return w > 0 && h > 0 ? w * h : 0;
}

// Where the heroine's picture lies on the canvas; nothing without her.
canvas_area heroine_area(const game& state) {
    const entity_ref& heroine = state.get_player();
    if (!heroine)
        return {};
    const int left = fine_to_pixel(heroine->x()) - heroine->visual_x_offset() - state.view_x();
    const int top = fine_to_pixel(heroine->y()) - heroine->visual_y_offset() - state.view_y();
    return {left, top, left + heroine->visual_width(), top + heroine->visual_height()};
}

}  // namespace

canvas_area save_trouble_shade(int width, int height, const canvas_area& heroine) {
    const int x = canvas_width / 2 - width / 2;
    const auto shade_at = [&](int y) {
        return canvas_area{x - 4, y - 2, x + width + 4, y + height + 2};
    };
    const canvas_area bottom = shade_at(game_interaction_trouble_bottom - height);
    const canvas_area top = shade_at(game_interaction_trouble_top);
    return shared_pixels(bottom, heroine) > shared_pixels(top, heroine) ? top : bottom;
}

game_hooks default_game_hooks() {
    game_hooks hooks;
    hooks.find_level = get_level;
    hooks.make_player = create_player;
    hooks.end_of_tick_saves = [](const save_request& asked) {
        game_saves().points().end_of_tick(asked);
    };
    hooks.auto_save = [] { game_saves().auto_save(); };
    hooks.restore_snapshot = [] { game_saves().restore_state_snapshot(); };
    hooks.screens = game_screens();
    hooks.save_and_wait = [] { game_saves().save_and_wait(); };
    hooks.save_trouble = [] { return game_saves().trouble(); };
    hooks.save_failures = [] { return game_saves().failures(); };
    return hooks;
}

GameInteraction::GameInteraction(game& state, game_hooks hooks, door_output& doors)
    : state_(state),
      hooks_(std::move(hooks)),
      doors_(doors),
      commands_(state, hooks_),
      runner_(state, hooks_, doors_, [this] { commands_.run(); }),
      frame_(state, doors_),
      // What failed before this game is no news of it.
      save_failures_(hooks_.save_failures ? hooks_.save_failures() : 0) {}

void GameInteraction::draw(int interpolation) const {
    logged_step("Exception in game::draw...",
                [&] { frame_.draw(frame_.make_draw_context(interpolation)); });
}

void GameInteraction::draw_over() const {
    logged_step("Exception in game::draw...", [&] { draw_save_trouble(); });
}

std::string GameInteraction::save_trouble_shown() const {
    return save_trouble_ticks_ > 0 ? save_trouble_line(save_trouble_) : std::string();
}

void GameInteraction::draw_save_trouble() const {
    if (save_trouble_.empty() || save_trouble_ticks_ == 0)
        return;
    if (!save_trouble_block_)
        save_trouble_block_.emplace(escape_markup(save_trouble_line(save_trouble_)), 600,
                                    load_default_font(game_interaction_trouble_font_size));
    const text_block& line = *save_trouble_block_;
    const canvas_area shade = save_trouble_shade(line.width(), line.height(), heroine_area(state_));
    const int x = shade.left + 4;
    const int y = shade.top + 2;
    // On a shade, so that it reads over any scene.
    display::fill_rect(shade.left, shade.top, shade.right - shade.left, shade.bottom - shade.top,
                       game_interaction_trouble_shade);
    line.draw(x, y, game_interaction_trouble_colour);
}

void GameInteraction::follow_save_trouble() {
    if (!hooks_.save_trouble)
        return;
    std::string trouble = hooks_.save_trouble();
    const std::uint32_t failures = hooks_.save_failures ? hooks_.save_failures() : save_failures_;
    const bool failed_again = failures != save_failures_ && !trouble.empty();
    save_failures_ = failures;
    if (trouble != save_trouble_ || failed_again) {
        save_trouble_ = std::move(trouble);
        save_trouble_block_.reset();
        save_trouble_ticks_ = save_trouble_.empty() ? 0 : game_interaction_trouble_ticks;
    } else if (save_trouble_ticks_ > 0) {
        --save_trouble_ticks_;
    }
}

int GameInteraction::update() {
    logged_step("Exception in game::update...", [&] { runner_.update(); });
    follow_save_trouble();
    return !state_.get_player() || state_.game_ended() ? 1 : 0;
}

void GameInteraction::step_beneath() {
    follow_save_trouble();
}

void run_game(game& state, game_hooks hooks) {
    GameInteraction running(state, hooks);
    for (;;) {
        try {
            run_interaction(running);
            break;
        } catch (const quit_exception&) {
            if (!state.get_player() || state.game_ended() || !state.auto_save_allowed())
                throw;
            // Asked over the game as the window left it.
            const interaction_underlay game_beneath(running);
            if (saved_for_quit(state, hooks))
                throw;
            // "Back to the game": the window stays, and the game goes on.
        }
    }
    stop_music();
}

}  // namespace tarvine::corvel
