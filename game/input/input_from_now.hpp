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
    input_from_now(const input_from_now&) = delete;
    input_from_now& operator=(const input_from_now&) = delete;

private:
    std::optional<input::press_marks> before_;
};

}  // namespace tarvine::corvel
