#pragma once

// Tile sets made by the tests and mounted, once per process, in the game's compound archive
// beside the font fixtures:
// - "border": tile 0, six frames of 8 by 8 pixels: a gold edge across (0), a gold edge down
//   (1), and the corners top left red (2), bottom left green (3), bottom right blue (4), top
//   right white (5);
// - "misc16x16": tile 1, two frames of a 16 by 16 pointer, white then grey.

namespace tarvine::corvel::testing {

void mount_window_fixtures();

}  // namespace tarvine::corvel::testing
