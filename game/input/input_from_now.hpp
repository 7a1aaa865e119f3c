#pragma once

// What a screen opened over another takes of the game's input: only what happens from its
// opening on.

#include <optional>

#include "game/input/actions.hpp"

namespace tarvine::corvel {

// While it lives, the actions held or pressed as it was made read as let go until each is pressed
// again (input::action_table::ignore_current): a window holds one, so that the key that opened
// it is not taken again by it, by a press, a hold or a repeat; once the window is gone the
// screen beneath sees them as they are. Made and destroyed in nested order, main thread only.
class input_from_now {
public:
    input_from_now();
    ~input_from_now();
    // The action reads as let go from now on until it is pressed again, also a press of it made
    // while a window slid and read by no screen yet (input::action_table::ignore_current_of):
    // for a window whose choice cannot be undone, as it is shown. Until this is gone.
    void from_now_on(int action);

    input_from_now(const input_from_now&) = delete;
    input_from_now& operator=(const input_from_now&) = delete;

private:
    std::optional<input::press_marks> before_;
};

}  // namespace tarvine::corvel
