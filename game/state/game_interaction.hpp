#pragma once

// The running game: the world's tick and frame (world_runner, world_frame) joined with the
// player's commands over them (the inventory, the pause and death menus, the typed keys) into the
// interaction that the modal loop runs. Main thread only.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "game/state/player_commands.hpp"
#include "game/state/title.hpp"
#include "game/ui/text_block.hpp"
#include "game/world/entities/game.hpp"
#include "game/world/play/world_frame.hpp"
#include "game/world/play/world_runner.hpp"
#include "game/world/stage/level_doors.hpp"

namespace tarvine::corvel {

// What the running game reaches beyond its own state: the world's hooks and what the player's
// commands open; replaceable so that tests can build levels in memory and see the menus reach
// their screens.
struct game_hooks : world_hooks {
    // Saves the state as it is.
    std::function<void()> auto_save;
    std::function<void()> restore_snapshot;
    title_screens screens;
    // A save waited for: the one the player quits on, and the one as the pause menu opens; raises
    // save_error when it could not be made. Empty: auto_save.
    std::function<void()> save_and_wait = {};
    // Why the last save failed, as the player reads it, or empty; asked every tick, also while
    // a menu is open over the game, shown over both for a while after each failure and in the
    // pause menu until a save succeeds.
    // Empty: no save fails.
    std::function<std::string()> save_trouble = {};
    // How many saves have failed, counted on, asked after save_trouble: a failure for the same
    // reason as the last is news too (a disk that stays full fails every save alike). Empty: a
    // failure shows only when the reason changes.
    std::function<std::uint32_t()> save_failures = {};
};

// The game's own: the level library, the heroine, the saved games and the help and settings
// screens.
game_hooks default_game_hooks();

// A rectangle of the canvas, right and bottom edges excluded.
struct canvas_area {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

// The shade of the line over the game on a failed save, whose text is `width` by `height`
// pixels: centred across the picture above the help hint at the bottom, or below the status
// display at the top where that hides less of the heroine's picture.
canvas_area save_trouble_shade(int width, int height, const canvas_area& heroine);

class GameInteraction final : public Interaction {
public:
    // The doors are seen and heard through `doors`.
    explicit GameInteraction(game& state = the_game(), game_hooks hooks = default_game_hooks(),
                             door_output& doors = game_door_output());
    // The tick's commands reach this interaction's own hooks.
    GameInteraction(const GameInteraction&) = delete;
    GameInteraction& operator=(const GameInteraction&) = delete;

    void draw(int interpolation) const override;
    // 1 once no player is left, or once the game has ended.
    int update() override;
    // The line on a save that failed, over the game and over any menu open when the failure
    // comes: the file is written while the game goes on, and a slow disk may refuse it only
    // once the next room's menus (the shop's) have opened.
    void draw_over() const override;
    void step_beneath() override;

    // The line that shows over the game now, or empty.
    std::string save_trouble_shown() const;

private:
    // Learns how the last save went; a new failure shows for a while.
    void follow_save_trouble();
    // The line over the game on a save that failed.
    void draw_save_trouble() const;

    game& state_;
    game_hooks hooks_;
    level_doors doors_;
    player_commands commands_;
    world_runner runner_;
    mutable world_frame frame_;
    std::string save_trouble_;
    // The failures counted when the line was last looked at.
    std::uint32_t save_failures_ = 0;
    // Ticks the line over the game still shows.
    int save_trouble_ticks_ = 0;
    mutable std::optional<text_block> save_trouble_block_;
};

// Runs the game until it ends, then stops the music. A window closed on the way saves a game
// still in progress before the quit goes on; when that save fails the player is told why while
// the window is still there, and may play on ("Back to the game").
void run_game(game& state = the_game(), game_hooks hooks = default_game_hooks());

}  // namespace tarvine::corvel
