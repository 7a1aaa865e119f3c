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
    // Saves the state as it is.
    std::function<void()> auto_save;
    // The state as it is becomes the snapshot "Try again" goes back to; false when it could not
    // be taken. Empty: requested snapshots are dropped.
    std::function<bool()> take_snapshot;
    // Saves the state the last snapshot took, with it. Empty: auto_save.
    std::function<void()> save_snapshot = {};
    // The bytes of the saved game's streams made so far, snapshots and files: what the saves have
    // cost, by which the ends of ticks pace the files they owe. Empty: saves cost nothing.
    std::function<std::uint64_t()> saved_bytes = {};
};

class world_runner {
public:
    // Entry handlers that keep sending the player on are cut off after this many changes in one
    // tick, so that two levels pointing at each other cannot hang the game.
    static constexpr int max_level_changes_per_tick = 16;
    // The files the ends of ticks owe make no more than this many bytes of streams a tick, on
    // average: after one, the next waits a tick for each this many bytes it made. A script may ask
    // for a save point every tick, and checking a large state's file and writing it takes
    // longer than a tick; the demo's saves, a few kilobytes, never wait. A save point's snapshot
    // never waits: it is taken at the end of the tick it was asked for, and its file is made in
    // a later tick.
    static constexpr std::uint64_t saved_bytes_per_tick = 64 << 10;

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
    // Carries out what the tick owes, and what earlier ones owed and could not carry out, once
    // she lives: the snapshot at once, the file once the last file's pause is over.
    void make_owed_saves();
    void make_owed_file();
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
    // What the ends of ticks owe the saved game and have not made yet. Held here rather than in
    // the game, which "Try again" makes afresh from its snapshot: what waits while she lies dead
    // is made once she is back.
    save_request owed_;
    // The file owed by an earlier tick: of the state as it is when it is made, or of the last
    // snapshot's.
    enum class owed_file : std::uint8_t { none, of_state, of_snapshot };
    owed_file file_ = owed_file::none;
    // Whether the file owed has waited a tick already for a snapshot taken in its tick: it does
    // so once, so that a save point asked for in every tick does not keep it waiting for ever.
    bool file_put_off_ = false;
    // Ticks the next owed file still waits.
    std::uint64_t save_pause_ = 0;
};

}  // namespace tarvine::corvel
