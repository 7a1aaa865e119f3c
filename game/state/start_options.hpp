#pragma once

// What the game's own command-line arguments ask for: how the game starts (the intro and title,
// a saved game, or one cutscene) and whether the music stress test runs first.

#include <filesystem>
#include <string>
#include <vector>

namespace tarvine::corvel {

// The extension of saved-game files.
extern const char* const saved_game_extension;

struct start_options {
    enum class mode { title, saved_game, cutscene };
    mode start = mode::title;
    // The cutscene's name, or the saved game's file name (UTF-8, without its directory).
    std::string name;
    // For a saved game: its directory, absolute, which becomes the per-user directory.
    std::filesystem::path saved_game_dir;
    bool stress_test = false;
};

// Reads the argument vector (element 0 the program): "play NAME" as the last two arguments
// plays that cutscene; a last argument longer than the saved-game extension and ending in it
// opens that saved game. Of the other arguments only "--stress-test" means anything.
start_options read_start_options(const std::vector<std::string>& arguments);

}  // namespace tarvine::corvel
