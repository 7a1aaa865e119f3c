/*
 * Hands the command line and the game's main function to the shared runner, and returns its
 * result.
 */
#include "game/state/game_main.hpp"
#include "tarvine/app/run_main.hpp"

int main(int argc, char** argv) {
    return tarvine::run_main(argc, argv, tarvine::corvel::game_main);
}
