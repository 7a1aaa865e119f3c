#pragma once

// Pictures of what the program shows, drawn from the demo data by the software display driver
// with the game's default font: the set-up every picture of a screen or of the game runs in, and
// the last frame of a run on the real modal loop compared with a picture of the test data.

#include <cstddef>
#include <functional>
#include <string>

#include "game/ui/tests/loop_test_support.hpp"

namespace tarvine::corvel::testing {

// The body in a child process (the loop's clock, stack and counters are process-wide) with the
// demo data mounted, a per-user directory of its own and the game's default font.
void in_picture_child(const std::function<void()>& body);

// The same with SDL on the dummy drivers and a clock the test drives, 3 ms a reading.
void in_picture_run(const std::function<void(fake_clock&)>& body);

// Runs `screen` on the modal loop while the clock hands its poll the batches of keys already in
// its script, one a step, then `idle` steps without keys, then the window's closing, which must
// end the screen; then compares the last frame drawn with the picture `name`.png of the test
// data. The end of each frame blanks the window, which here lies apart from the canvas, so that
// the canvas keeps the last frame drawn.
void expect_last_frame(fake_clock& clock, std::size_t idle, const std::function<void()>& screen,
                       const std::string& name);

}  // namespace tarvine::corvel::testing
