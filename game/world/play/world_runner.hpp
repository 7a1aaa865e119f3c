#pragma once

// The world's tick: the whole game state moved on by one tick in its fixed order (timers, doors,
// the world's objects, the speech bubbles, a pending change of level, the removal of the dead, the
// view, the music, the saves the tick owes, then the player's commands, which the layer above
// answers), and the change of level that the tick and a new game make. Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "game/world/entities/game.hpp"
#include "game/world/stage/level_activation.hpp"
#include "game/world/stage/level_doors.hpp"

namespace tarvine::corvel {

class Level;

// What the world's tick reaches beyond the world; replaceable so that tests can build levels in
// memory and count the saves.
struct world_hooks {
    std::function<std::shared_ptr<const Level>(const std::string&)> find_level;
    player_factory make_player;
    // The end of every tick that the game has not ended, before the player's commands: what its
    // scripts asked of the saved game (game::take_save_request), `save` set when a level was
    // entered in it. The save points decide what is made of it (save_points). Empty: nothing.
    std::function<void(const save_request&)> end_of_tick_saves = {};
};

class world_runner {
public:
    // Entry handlers that keep sending the player on are cut off after this many changes in one
    // tick, so that two levels pointing at each other cannot hang the game.
    static constexpr int max_level_changes_per_tick = 16;
    // `commands` ends every tick that the game has not ended: the player's commands (the menus
    // over the game, the typed keys), which the layer above answers. Empty: the tick has none.
    world_runner(game& state, world_hooks hooks, level_doors& doors,
                 std::function<void()> commands = {});

    void update();
    // False, with the current level, objects and view kept, when the level cannot be played.
    bool change_level(const std::string& name, std::int32_t entry);
    // Keeps the player inside the middle of the picture, clamped to the map, and spawns what
    // came near.
    void fix_view();
    void fix_music();
    bool object_in_range(const entity& object) const;

private:
    // The objects' scripts of one tick share a budget (script_share); runs past it are skipped,
    // logged once per level.
    void update_objects();
    void enter_pending_levels();
    // The level, or empty, logged (every time, or once per name in this game), when it cannot be
    // played.
    std::shared_ptr<const Level> playable_level(const std::string& name, bool always_log);
    bool enter_playable_level(const std::string& name, std::int32_t entry,
                              const std::shared_ptr<const Level>& level);

    game& state_;
    world_hooks hooks_;
    level_doors& doors_;
    std::function<void()> commands_;
    level_activation activation_;
    // The level change ("name:entry") that could not be made, while she keeps asking for it.
    std::string refused_way_;
    bool refused_way_asked_ = false;
    // Whether a level was entered in this tick: saved at its end.
    bool entered_ = false;
};

}  // namespace tarvine::corvel
