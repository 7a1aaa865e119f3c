#pragma once

// What the modal loop, the frames-per-second counter and everything that animates between steps
// (the menu pointer, the text cursor) ask of the platform: the steady clock in whole
// milliseconds and whether the game window can take input, with the audio pause that goes with
// an inactive window. One replaceable object, because SDL's dummy video driver never gives a
// window the input focus and because tests need a clock they drive themselves. Main thread only.

#include <cstdint>

namespace tarvine::corvel {

class loop_clock {
public:
    virtual ~loop_clock() = default;
    // The steady clock in whole milliseconds (nanoseconds / 1,000,000, truncated).
    virtual std::uint64_t now_ms() = 0;
    // The current display's window exists, is not minimised and has the input focus.
    virtual bool window_active() = 0;
    // Around a stretch of inactivity.
    virtual void pause_audio() = 0;
    virtual void resume_audio() = 0;
};

// The installed clock; the system's until another is installed.
loop_clock& current_loop_clock();
// Installs `clock` (null: the system's again), which must outlive its use, and returns the one
// it replaces.
loop_clock* set_loop_clock(loop_clock* clock);

// current_loop_clock().now_ms().
std::uint64_t steady_ms();

}  // namespace tarvine::corvel
