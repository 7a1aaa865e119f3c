#pragma once

namespace tarvine::corvel {

// The game's main function, run by the engine's start-up frame once the log files and the engine
// singletons are up. Reads its arguments from the engine's argument vector; returns the process
// exit status.
int game_main();

}  // namespace tarvine::corvel
