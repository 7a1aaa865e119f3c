#pragma once

// The state snapshot "Try again" goes back to, which every saved game carries beside the state.

#include <string>

namespace tarvine::corvel {

// The game state's stream "state_snapshot", and the log's account of the state it holds (where
// the heroine stood, what she carried) for the saves made of it later; empty for one that came
// with a saved game.
struct state_snapshot {
    std::string stream;
    std::string account;
};

}  // namespace tarvine::corvel
