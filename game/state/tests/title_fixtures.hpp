#pragma once

// What the title screen and the game's start-up read, made by the tests in a scratch directory
// of the process that creates the object, and mounted by whoever needs them (a forked child):
// - "version.txt": "9.8.7-test" and a line feed;
// - "tilesets/title.corvel_tileset": tile 0, one 96 by 24 image, a white frame;
// - "tilesets/cave.corvel_tileset": 32 by 32 tiles 0 and 1, dark and light stripes;
// - "maps/drow_cavern1.corvel_map": 25 by 15 cells of cave tiles, 800 by 480 pixels;
// - "config": music and sound effects off, so that no music file is needed.

#include <string>

#include "tarvine/testing/temp_dir.hpp"

namespace tarvine::corvel::testing {

class title_fixtures {
public:
    title_fixtures();
    // Adds the directory to the game's compound archive.
    void mount() const;
    // The settings file that keeps the sound off, for a per-user directory.
    static std::string quiet_config();

private:
    tarvine::testing::temp_dir dir_;
};

}  // namespace tarvine::corvel::testing
