#pragma once

// "Play game" on the title: a new game (its name, difficulty and chapter, then "game.txt"'s
// "new_game" handler, which sets the heroine's strength and asks for the first level) or one of
// the saved games. Afterwards a game is in progress when one was started or loaded.

#include <cstdint>

#include "game/state/game_interaction.hpp"

namespace tarvine::corvel {

class saved_games;

// The new game's state from a chosen difficulty (0 Easy to 2 Hard) and chapter (0 for
// Chapter I): everything as the program began it but the game's name (game::start_afresh),
// with an empty inventory.
void reset_for_new_game(game& state, std::int32_t difficulty, std::int32_t chapter);

// The "new_game" handler of "game.txt", run as a new game runs it: an error in it is logged,
// and what it did up to the error stands.
void run_new_game_script();

// After the handler: the heroine at full strength in the level it asked for, the first snapshot
// taken and saved. Without a level asked for no game starts.
void start_new_game(game& state, saved_games& saves, const game_hooks& hooks);

void play_game(game& state, saved_games& saves, const game_hooks& hooks);
void play_game();

// Forgets what was read from the data's text files (the game script, areas and levels, items,
// monsters, particles, missiles), so that their next use reads them again: for data that
// changed while no game is in progress.
void forget_game_data();

}  // namespace tarvine::corvel
