#pragma once

// The running game: one tick of the whole game state in its fixed order (timers, doors, the
// world's objects, a pending change of level, the removal of the dead, the view, the music, then
// the player's commands) and one frame of it (the level with its objects, the overlays and the
// help hint). Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "game/state/title.hpp"
#include "game/world/entities/draw_context.hpp"
#include "game/world/entities/game.hpp"
#include "game/world/play/level_activation.hpp"
#include "game/world/play/level_doors.hpp"

namespace tarvine::corvel {

class Level;
class script_share;

// What the running game reaches beyond its own state; replaceable so that tests can build levels
// in memory and see the menus reach their screens.
struct game_hooks {
    std::function<std::shared_ptr<const Level>(const std::string&)> find_level;
    player_factory make_player;
    std::function<void()> auto_save;
    std::function<void()> restore_snapshot;
    title_screens screens;
    // Empty: requested snapshots are dropped.
    std::function<void()> take_snapshot;
    // The save the player quits on, waited for; raises std::filesystem::filesystem_error when
    // the file could not be written. Empty: auto_save.
    std::function<void()> save_and_wait;
};

// The game's own: the level library, the heroine and the help and settings screens.
game_hooks default_game_hooks();

class game_runner {
public:
    // Entry handlers that keep sending the player on are cut off after this many changes in one
    // tick, so that two levels pointing at each other cannot hang the game.
    static constexpr int max_level_changes_per_tick = 16;

    game_runner(game& state, game_hooks hooks, level_doors& doors);

    void update();
    // False, with the current level, objects and view kept, when the level cannot be played.
    bool change_level(const std::string& name, std::int32_t entry);
    // Keeps the player inside the middle of the picture, clamped to the map, and spawns what
    // came near.
    void fix_view();
    void fix_music();
    bool object_in_range(const entity& object) const;

    draw_context make_draw_context(std::int32_t fraction) const;
    void draw(const draw_context& context);
    void draw_objects(const draw_context& context);

private:
    // The objects' scripts of one tick, and those of one frame's drawing, share a budget
    // (script_share); runs past it are skipped, logged once per level.
    void update_objects();
    void report_skipped_scripts(const script_share& share, const char* stretch);
    void enter_pending_levels();
    // The level, or empty, logged (every time, or once per name in this game), when it cannot be
    // played.
    std::shared_ptr<const Level> playable_level(const std::string& name, bool always_log);
    bool enter_playable_level(const std::string& name, std::int32_t entry,
                              const std::shared_ptr<const Level>& level);
    void run_commands();
    void run_pause_menu();
    void run_typed_keys();
    void run_death_menu();
    // Saves for quitting; when that fails the player hears why and decides: true to quit.
    bool saved_for_quit();
    void draw_points();

    game& state_;
    game_hooks hooks_;
    level_doors& doors_;
    level_activation activation_;
    bool bars_missing_reported_ = false;
    // The level change ("name:entry") that could not be made, while she keeps asking for it.
    std::string refused_way_;
    bool refused_way_asked_ = false;
};

// What the player reads when the save to quit on failed.
std::string save_failure_text(const std::string& file, const std::string& reason);

// "Chapter %s - %s" for the game variables "chapter" (the index of the new game's chapter menu)
// and "difficulty".
std::string pause_menu_title(std::int32_t chapter, std::int32_t difficulty);

class GameInteraction final : public Interaction {
public:
    // The doors are seen and heard through `doors`.
    explicit GameInteraction(game& state = the_game(), game_hooks hooks = default_game_hooks(),
                             door_output& doors = game_door_output());

    void draw(int interpolation) const override;
    // 1 once no player is left, or once the game has ended.
    int update() override;

    game_runner& runner() noexcept { return runner_; }

private:
    game& state_;
    level_doors doors_;
    mutable game_runner runner_;
};

// Runs the game until it ends, then stops the music. A window closed on the way auto-saves a
// game still in progress before the quit goes on.
void run_game(game& state = the_game(), game_hooks hooks = default_game_hooks());

}  // namespace tarvine::corvel
