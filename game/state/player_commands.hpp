#pragma once

// What the player asks of the running game at the end of a tick, answered over the world: while
// she lives and no one speaks, the inventory and the pause menu; the typed keys (the help, the
// quick use of potions and spells, the debug menus, else the hint to press F1); and the death
// menu once she is dead. Main thread only.

namespace tarvine::corvel {

class game;
struct game_hooks;

class player_commands {
public:
    // `hooks` outlives the commands.
    player_commands(game& state, const game_hooks& hooks) : state_(state), hooks_(hooks) {}

    // The world's tick calls it last (world_runner).
    void run();

private:
    void save_for_pause();
    void run_typed_keys();

    game& state_;
    const game_hooks& hooks_;
};

}  // namespace tarvine::corvel
