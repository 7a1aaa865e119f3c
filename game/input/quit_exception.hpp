#pragma once

namespace tarvine::corvel {

// A request to end the game (the window closed, Alt+F4, the GUI key with Q): thrown by value
// and caught by the game's main function as a normal end. Deliberately apart from the
// engine's exception family, so that no handler for errors takes it.
class quit_exception {};

}  // namespace tarvine::corvel
